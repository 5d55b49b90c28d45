#include "platform/windows/runtime_check.h"

#include "platform/windows/runtime_loader/webview2_loader.h"

namespace keymoor::platform::windows {

std::optional<std::string> available_runtime_version() {
  // Why none was found is for the loader's callers that show it; the check only needs whether.
  Result<WebViewRuntime> runtime = find_webview_runtime();
  if (!runtime) return std::nullopt;
  return runtime_version_text(*runtime);
}

}  // namespace keymoor::platform::windows
