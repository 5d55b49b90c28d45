/*
 * Builds the web view plug-in's descriptor; its initialise hook takes the registry and worker pool
 * from the application's bridge, so the bridge must exist before the hook runs.
 */
#include "plugins/webview/webview_plugin.h"

#include "app/application.h"
#include "bridge/bridge.h"
#include "plugins/webview/webview_commands.h"

namespace keymoor::plugins {

app::Plugin webview_plugin() {
  return {.name = "webview",
          .page_script = {},
          .initialize = [](app::Application& application) -> Status {
            bridge::Bridge& bridge = *application.bridge();
            register_webview_commands(bridge.commands(), bridge.workers(), application);
            return {};
          }};
}

}  // namespace keymoor::plugins
