#pragma once

#include <cstdint>

namespace keymoor::platform::windows {

// The Win32 error code that a failed ShellExecuteExW's hInstApp value (an SE_ERR_* code, or 0
// for exhausted memory or resources) stands for. Needed where the call returned FALSE but left
// GetLastError() at 0, so that a failure is never reported as success.
std::uint32_t launch_error_code(std::intptr_t inst_app);

}  // namespace keymoor::platform::windows
