#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/windows/web_view/runtime_loader/runtime_discovery.h"
#include "platform/windows/web_view/webview2/com_ptr.h"
#include "platform/windows/web_view/webview2/environment.h"
#include "support/error.h"

namespace keymoor::platform::windows {

// The switches every web view of the program starts its browser with: no Office viewers, no
// SmartScreen lookups of the service's pages, and media that may play without a gesture (the
// runtime's default, said out loud because these arguments replace the runtime's own).
inline constexpr char kAdditionalBrowserArguments[] =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    "--autoplay-policy=no-user-gesture-required";
// The runtime version the shell is written against.
inline constexpr wchar_t kTargetCompatibleBrowserVersion[] = L"143.0.3650.58";

// The user's default interface language as a locale name ("de-CH", or a neutral "de"); empty
// when Windows cannot name it, which leaves the choice to the runtime.
std::wstring user_interface_language();

// The program's web view environment: COM initialised as a single-threaded apartment on the
// calling (main) thread, and the browser of `runtime` started with the options above and the
// data folder `data_folder` (empty: the runtime's default place). Waits for the runtime's
// answer, running the thread's messages (see wait_for_runtime).
Result<webview2::ComPtr<ICoreWebView2Environment>> create_web_view_environment(
    const WebViewRuntime& runtime, std::string_view data_folder,
    const std::function<bool()>& stopping);

}  // namespace keymoor::platform::windows
