#pragma once

#include "app/plugin.h"

namespace keymoor::plugins {

// The app plug-in: no page script; its commands say what the application is.
app::Plugin app_plugin();

}  // namespace keymoor::plugins
