#pragma once

#include "platform/shell.h"

namespace keymoor::platform::windows {

// The colour theme the user chose for applications (Settings, Personalisation, Colours). Light
// when no choice is recorded, as on Windows versions before the dark theme.
Theme app_theme();

}  // namespace keymoor::platform::windows
