#pragma once

#include <optional>
#include <string>

#include "platform/windows/web_view/webview2/com_ptr.h"
#include "platform/windows/web_view/webview2/environment.h"

namespace keymoor::platform::windows::webview2 {

// What the shell tells the runtime when it creates the environment. An absent string is
// answered as a null string (the runtime's default), which is not the same as an empty one.
struct EnvironmentOptionValues {
  // Browser switches separated by spaces.
  std::optional<std::wstring> additional_browser_arguments;
  // A BCP 47 tag for the browser's own texts and the Accept-Language header.
  std::optional<std::wstring> language;
  // The runtime version the shell is written against.
  std::optional<std::wstring> target_compatible_browser_version;
  bool allow_single_sign_on_using_os_primary_account = false;
};

// The shell's own ICoreWebView2EnvironmentOptions object, starting from `values`. Getters hand
// out fresh CoTaskMemAlloc copies (the caller frees them) and answer E_POINTER for a null out
// pointer; setters keep a copy, a null string making the value absent again. Reads and writes
// are not synchronised with each other: set everything before the object goes to the runtime.
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(EnvironmentOptionValues values);

}  // namespace keymoor::platform::windows::webview2
