#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "app/plugin.h"
#include "support/exit_status.h"

namespace keymoor::startup {

using SetupHook = std::function<Status(app::Application&)>;
// Run on the main thread when the program is started again on the same user profile.
using LaterStartHook = std::function<void(app::Application&)>;

// What start-up takes from the platform.
struct Platform {
  std::function<Result<std::unique_ptr<platform::Shell>>()> create_shell;
  std::function<Status(std::size_t, std::function<void()>)> run_on_thread_with_stack;
};

// Collects what the program adds to the shell before the application exists.
class Builder {
 public:
  // Registers a plug-in; a plug-in of the same name is removed first, so the newest comes last.
  Builder& plugin(app::Plugin plugin);
  Builder& setup(SetupHook hook);
  Builder& later_start(LaterStartHook hook);

  const std::vector<app::Plugin>& plugins() const { return plugins_; }

 private:
  friend int run(Builder, const Platform&, std::ostream&);
  std::vector<app::Plugin> plugins_;
  SetupHook setup_;
  LaterStartHook later_start_;
};

inline constexpr std::size_t manifest_thread_stack_bytes = 8 * 1024 * 1024;
inline constexpr int fatal_status = failed_start_status;

// The shell's built-in plug-ins in registration order, the channel plug-in last.
std::vector<app::Plugin> built_in_plugins();

// Assembles and runs the application; returns the process's exit status. Fatal start-up
// failures write one line to `err` and give 101. A start on a user profile whose program runs
// already hands over to that one and gives 0 before any window, icon or web view exists.
int run(Builder builder, const Platform& platform, std::ostream& err);

}  // namespace keymoor::startup
