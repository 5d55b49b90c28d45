#include "platform/program.h"

#include <iostream>
#include <utility>

#include "main/startup.h"
#include "platform/shell.h"
#include "platform/thread.h"
#include "plugins/shell/shell_plugin.h"
#include "tray/tray.h"
#include "window/main_window.h"

namespace keymoor {

int run_program() {
  // Command-line arguments are deliberately not read: the manifest is the whole configuration.
  startup::Builder builder;
  builder.plugin(plugins::shell_plugin());
  builder.setup([](app::Application& application) -> Status {
    if (auto window = window::create_main_window(application); !window) {
      return std::unexpected(window.error());
    }
    return tray::create_tray(application);
  });
  builder.later_start(tray::show_and_focus_main_window);
  return startup::run(std::move(builder),
                      startup::Platform{platform::create_shell, platform::run_on_thread_with_stack},
                      std::cerr);
}

}  // namespace keymoor
