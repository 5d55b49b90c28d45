#pragma once

#include <optional>
#include <string>

namespace keymoor::platform::windows {

// The version of the Edge web view runtime that web views of this process would use, such as
// "120.0.2210.91" (followed by " beta", " dev" or " canary" for a preview channel's runtime),
// or nothing when no usable runtime is installed.
std::optional<std::string> available_runtime_version();

}  // namespace keymoor::platform::windows
