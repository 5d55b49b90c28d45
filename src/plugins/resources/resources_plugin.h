#pragma once

#include "app/plugin.h"

namespace keymoor::plugins {

// The resources plug-in: "close" removes one object from the calling web view's resource
// table; every later use of its id fails as an invalid id.
app::Plugin resources_plugin();

}  // namespace keymoor::plugins
