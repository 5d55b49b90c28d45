#pragma once

#include <string>

#include "app/plugin.h"

namespace keymoor::plugins {

// The event plug-in: the event system, attached to the application as it is initialised, its
// four commands and its page script.
app::Plugin event_plugin();

// The page script, unwrapped: `__BRIDGE_EVENT_PLUGIN_INTERNALS__` with unregisterListener.
std::string event_page_script();

}  // namespace keymoor::plugins
