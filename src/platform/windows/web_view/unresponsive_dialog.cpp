/*
 * Puts one question with two custom buttons in a modal task dialog and reduces every outcome,
 * failure included, to one of two answers.
 */
#include "platform/windows/web_view/unresponsive_dialog.h"

// After windows.h, which it needs.
#include <commctrl.h>

#include <iterator>

namespace keymoor::platform::windows {
namespace {

// The ids keep clear of the standard ones: closing the dialog reports IDCANCEL (2), which must not
// read as a reload.
constexpr int kReload = 100;
constexpr int kWait = 101;

}  // namespace

UnresponsiveAnswer ask_about_unresponsive_page(HWND owner) {
  // The mnemonics give each answer a key of its own besides Return and Escape.
  const TASKDIALOG_BUTTON buttons[] = {{kReload, L"&Reload"}, {kWait, L"&Wait"}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof(config);
  config.hwndParent = owner;
  // With no Cancel button among the two, Escape and the title bar's close button work only through
  // the cancellation flag.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = L"Keymoor";
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszMainInstruction = L"Keymoor is not responding";
  config.pszContent =
      L"The page is busy or stuck. Reload it, or wait for it to answer. Reloading loses what "
      L"the page has not saved yet.";
  config.cButtons = static_cast<UINT>(std::size(buttons));
  config.pButtons = buttons;
  config.nDefaultButton = kReload;
  int pressed = 0;
  if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) {
    return UnresponsiveAnswer::Wait;
  }
  return pressed == kReload ? UnresponsiveAnswer::Reload : UnresponsiveAnswer::Wait;
}

}  // namespace keymoor::platform::windows
