#pragma once

#include "platform/windows/web_view/webview2/com_ptr.h"
#include "platform/windows/web_view/webview2/interfaces.h"

namespace keymoor::fake_runtime {

// The environment the creation export hands the shell: it makes the controller of a window and
// the responses the shell gives intercepted requests.
platform::windows::webview2::ComPtr<ICoreWebView2Environment> make_environment();

}  // namespace keymoor::fake_runtime
