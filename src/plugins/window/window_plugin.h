#pragma once

#include <string>

#include "app/plugin.h"

namespace keymoor::plugins {

// The window plug-in: the page script with the drag-region rule, and the window commands.
app::Plugin window_plugin();

// The page script, unwrapped, as the bridge bootstrap takes it.
std::string window_page_script();

}  // namespace keymoor::plugins
