/*
 * Builds the window plug-in from the embedded drag script and a hook that registers its commands
 * on the application's bridge, which must exist by then.
 */
#include "plugins/window/window_plugin.h"

#include <string_view>

#include "app/application.h"
#include "bridge/bridge.h"
#include "plugins/window/window_commands.h"

namespace keymoor::embedded {
// Without extern, a const at namespace scope would be local to this source file.
extern const std::string_view page_window_drag_js;
}  // namespace keymoor::embedded

namespace keymoor::plugins {

std::string window_page_script() { return std::string(embedded::page_window_drag_js); }

app::Plugin window_plugin() {
  return {.name = "window",
          .page_script = window_page_script(),
          .initialize = [](app::Application& application) -> Status {
            bridge::Bridge& bridge = *application.bridge();
            register_window_commands(bridge.commands(), bridge.workers(), application);
            return {};
          }};
}

}  // namespace keymoor::plugins
