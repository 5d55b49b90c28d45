#include <iostream>
#include <utility>

#include "app/startup.h"
#include "bridge/page_scripts.h"
#include "platform/shell.h"
#include "platform/thread.h"
#include "tray/tray.h"
#include "window/main_window.h"
#include "window/open_command.h"

using namespace keymoor;

int main() {
  // Command-line arguments are deliberately not read: the manifest is the whole configuration.
  app::Builder builder;
  builder.plugin(app::Plugin{.name = "shell",
                             .page_script = bridge::shell_page_script(),
                             .initialize = window::set_up_shell_plugin});
  builder.setup([](app::Application& application) -> Status {
    if (auto window = window::create_main_window(application); !window) {
      return std::unexpected(window.error());
    }
    return tray::create_tray(application);
  });
  return app::run(std::move(builder),
                  app::Platform{platform::create_shell, platform::run_on_thread_with_stack},
                  std::cerr);
}
