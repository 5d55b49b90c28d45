/*
 * Describes the app plug-in: its name, an empty page script, and an initialiser that adds its
 * commands to the bridge's registry.
 */
#include "plugins/app/app_plugin.h"

#include "app/application.h"
#include "bridge/bridge.h"
#include "plugins/app/app_commands.h"

namespace keymoor::plugins {

app::Plugin app_plugin() {
  return {
      .name = "app", .page_script = {}, .initialize = [](app::Application& application) -> Status {
        register_app_commands(application.bridge()->commands(), application);
        return {};
      }};
}

}  // namespace keymoor::plugins
