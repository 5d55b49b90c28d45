#pragma once

#include <windows.h>

#include <cstdint>

namespace keymoor::platform::windows {

enum class UnresponsiveAnswer : std::uint8_t { Reload, Wait };

// "Keymoor is not responding", with "Reload" (the default) and "Wait", in a task dialog owned
// by `owner`; waits for the answer, running the thread's messages meanwhile, so the caller must
// not be inside a web view callback and must expect anything to have happened once it returns.
// Closing the dialog, or a dialog that cannot be shown, means Wait: the page is left alone.
UnresponsiveAnswer ask_about_unresponsive_page(HWND owner);

}  // namespace keymoor::platform::windows
