#pragma once

#include <optional>
#include <string>

namespace keymoor::platform::windows {

// The version of the Edge web view runtime that web views of this process would use, or
// nothing when no usable runtime is installed.
std::optional<std::string> available_runtime_version();

}  // namespace keymoor::platform::windows
