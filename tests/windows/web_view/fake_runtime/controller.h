#pragma once

#include <windows.h>

#include "platform/windows/web_view/webview2/com_ptr.h"
#include "platform/windows/web_view/webview2/interfaces.h"

namespace keymoor::fake_runtime {

// The controller of the one web view, inside the shell's window `parent`. Its bounds are
// recorded with the parent's client area at that moment ("bounds=…", "bounds.client=…").
platform::windows::webview2::ComPtr<ICoreWebView2Controller> make_controller(HWND parent);

}  // namespace keymoor::fake_runtime
