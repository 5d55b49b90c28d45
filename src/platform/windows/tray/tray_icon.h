#pragma once

#include <memory>

#include "platform/shell.h"

namespace keymoor::platform::windows {

// A notification-area icon with its own hidden callback window. Handlers run on the thread
// that created it (the main thread) from its message loop.
Result<std::unique_ptr<TrayIcon>> create_tray_icon(TrayDescription description);

}  // namespace keymoor::platform::windows
