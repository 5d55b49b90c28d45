#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/application.h"
#include "bridge/dispatch/command.h"
#include "bridge/dispatch/worker_pool.h"
#include "platform/shell.h"
#include "plugins/shell/open_scope.h"
#include "support/error.h"

// The shell plug-in's page command "plugin:shell|open": hands a text that the open scope admits
// to the external opener, with the user's default handler or with a program the page names.
namespace keymoor::plugins {

inline constexpr std::string_view kOpenCommand = "plugin:shell|open";

struct OpenRequest {
  std::string path;
  std::optional<std::string> program;  // from the program table; nullopt: the default handler
  friend bool operator==(const OpenRequest&, const OpenRequest&) = default;
};

// Reads `path` (a string, required) and `with` (a string from the program table, optional;
// null counts as absent). Fails with the argument error the page gets.
Result<OpenRequest> decode_open_arguments(const bridge::Invocation& invocation);

// What the open command answers when the calling web view has started too many programs in a
// short time (see app::LaunchLimits); nothing is launched then.
inline constexpr std::string_view kTooManyLaunches =
    "too many programs started from this page; try again in a moment";

// Any thread. Checks the path against the scope, then takes a launch from the budget of the
// calling web view, then launches it; fails with the scope's refusal or kTooManyLaunches
// (nothing is launched either way) or with the opener's error text.
Status open_in_scope(platform::Shell& shell, const OpenScope& scope, app::LaunchLimits& limits,
                     std::string_view webview, const OpenRequest& request);

// Registers "plugin:shell|open". Arguments are read during the dispatch; the scope check, the
// calling web view's launch budget and the launch run on `pool` through `shell` and `limits`,
// which must outlive every call, and the page gets null on success.
void register_shell_commands(bridge::CommandRegistry& registry, bridge::WorkerPool& pool,
                             platform::Shell& shell, app::LaunchLimits& limits,
                             std::shared_ptr<const OpenScope> scope);

// The shell plug-in's setup action: builds the open scope from the manifest's plug-in section
// and registers the plug-in's command with the application's bridge. A failure ends start-up.
Status set_up_shell_plugin(app::Application& application);

}  // namespace keymoor::plugins
