#pragma once

#include <optional>
#include <string>

#include "platform/windows/web_view/runtime_loader/runtime_discovery.h"

namespace keymoor::platform::windows {

// The Edge web view runtime that web views of this process would use, or nothing when no usable
// runtime is installed (why not is left to the loader's callers that show it).
std::optional<WebViewRuntime> available_runtime();

// The version of the Edge web view runtime that web views of this process would use, such as
// "120.0.2210.91" (followed by " beta", " dev" or " canary" for a preview channel's runtime),
// or nothing when no usable runtime is installed.
std::optional<std::string> available_runtime_version();

}  // namespace keymoor::platform::windows
