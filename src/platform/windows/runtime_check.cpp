#include "platform/windows/runtime_check.h"

namespace keymoor::platform::windows {

std::optional<std::string> available_runtime_version() {
  // The runtime loader (discovery through the Edge updater's client keys, the packaged runtime
  // families, the WEBVIEW2_* variables and their policies, the minimum version) plugs in here.
  // Until it does, no runtime is ever found: the answer of every machine without one, Wine
  // included.
  return std::nullopt;
}

}  // namespace keymoor::platform::windows
