#include "platform/windows/web_view/runtime_check.h"

#include <utility>

#include "platform/windows/web_view/runtime_loader/webview2_loader.h"

namespace keymoor::platform::windows {

std::optional<WebViewRuntime> available_runtime() {
  Result<WebViewRuntime> runtime = find_webview_runtime();
  if (!runtime) return std::nullopt;
  return std::move(*runtime);
}

std::optional<std::string> available_runtime_version() {
  std::optional<WebViewRuntime> runtime = available_runtime();
  if (!runtime) return std::nullopt;
  return runtime_version_text(*runtime);
}

}  // namespace keymoor::platform::windows
