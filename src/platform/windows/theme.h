#pragma once

#include "platform/shell.h"

namespace keymoor::platform::windows {

// The colour theme the user chose for applications (Settings, Personalisation, Colours). Light
// where the system has no such choice (before Windows 10 1809, and Wine).
Theme app_theme();

}  // namespace keymoor::platform::windows
