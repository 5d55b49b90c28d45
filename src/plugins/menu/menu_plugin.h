#pragma once

#include "app/plugin.h"

namespace keymoor::plugins {

// The menu plug-in: native menus that pages build from menus, submenus and items in their web
// view's resource table, shown as popups, window menu bars and the application menu. Clicks
// reach the page over the page channel each item was made with.
app::Plugin menu_plugin();

}  // namespace keymoor::plugins
