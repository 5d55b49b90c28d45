#pragma once

#include "platform/windows/web_view/webview2/com_ptr.h"
#include "platform/windows/web_view/webview2/interfaces.h"

namespace keymoor::fake_runtime {

// The web view's settings, answering every settings interface up to ICoreWebView2Settings6.
// Each value the shell sets is recorded as "setting.<Name>=0|1"; a value never set reads as the
// runtime's default.
platform::windows::webview2::ComPtr<ICoreWebView2Settings> make_settings();

}  // namespace keymoor::fake_runtime
