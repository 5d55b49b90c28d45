#pragma once

#include "app/plugin.h"

namespace keymoor::plugins {

// The web view plug-in: no page script; its commands say where web views are.
app::Plugin webview_plugin();

}  // namespace keymoor::plugins
