#pragma once

namespace keymoor::platform::windows {

// Tells the user that the Edge web view runtime is missing and where to get it, and waits until
// the dialog is closed. A click on the download address opens it in the default browser.
void show_runtime_missing_dialog();

}  // namespace keymoor::platform::windows
