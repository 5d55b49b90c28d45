/*
 * Describes a plug-in without a page script whose initialiser registers both groups of menu
 * commands with the bridge. The application's bridge must exist by then, as it is dereferenced
 * unchecked.
 */
#include "plugins/menu/menu_plugin.h"

#include "app/application.h"
#include "bridge/bridge.h"
#include "plugins/menu/menu_commands.h"

namespace keymoor::plugins {

app::Plugin menu_plugin() {
  return {
      .name = "menu", .page_script = {}, .initialize = [](app::Application& application) -> Status {
        bridge::Bridge& bridge = *application.bridge();
        register_menu_commands(bridge.commands(), application);
        register_menu_display_commands(bridge.commands(), bridge.workers(), application);
        return {};
      }};
}

}  // namespace keymoor::plugins
