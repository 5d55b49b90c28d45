#include "platform/windows/web_view/runtime_dialog.h"

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>

#include "platform/windows/system/com_apartment.h"

namespace keymoor::platform::windows {
namespace {

// The visible text of the link is the address itself, so that it can be read and typed in
// elsewhere when clicking does not help (another user's browser, no browser at all).
constexpr wchar_t kContent[] =
    L"Could not find the WebView2 Runtime.\n\n"
    L"Make sure it is installed or download it from "
    L"<a href=\"https://developer.microsoft.com/en-us/microsoft-edge/webview2/\">"
    L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/</a>\n\n"
    L"You may have it installed on another user account, but it is not available for this one.";

HRESULT CALLBACK on_dialog_notification(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
  if (notification == TDN_HYPERLINK_CLICKED) {
    // Best effort: the dialog stays open either way, and the address is there to copy.
    enter_com_apartment();
    ShellExecuteW(nullptr, nullptr, reinterpret_cast<const wchar_t*>(lparam), nullptr, nullptr,
                  SW_SHOWNORMAL);
  }
  return S_OK;
}

}  // namespace

void show_runtime_missing_dialog() {
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof(config);
  config.hwndParent = nullptr;  // start-up has no window yet that it could belong to
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = L"Error";
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszContent = kContent;
  config.pfCallback = &on_dialog_notification;
  // Nothing follows from how the dialog was closed, so neither the answer nor a failure to
  // show it (a process without the version 6 common controls) changes what start-up does.
  (void)TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

}  // namespace keymoor::platform::windows
