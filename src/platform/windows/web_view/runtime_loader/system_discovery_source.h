#pragma once

#include "platform/windows/web_view/runtime_loader/discovery_source.h"

namespace keymoor::platform::windows {

// Reads this process's environment block (so a variable set with SetEnvironmentVariableW
// counts), the registry and the file system, each time discovery asks.
DiscoverySource system_discovery_source();

}  // namespace keymoor::platform::windows
