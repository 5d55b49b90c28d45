#pragma once

#include <string>

#include "app/plugin.h"

namespace keymoor::plugins {

// The shell plug-in: "plugin:shell|open" within the manifest's open scope, and the page script
// that sends "_blank" links with http, https, mailto or tel addresses to it.
app::Plugin shell_plugin();

// The page script, unwrapped, as the bridge bootstrap takes it.
std::string shell_page_script();

}  // namespace keymoor::plugins
