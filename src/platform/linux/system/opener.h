#pragma once

#include <string_view>

#include "support/error.h"

namespace keymoor::platform::gtk {

// Any thread. An existing folder (not a symbolic link) opens in the default file manager;
// anything else goes to the desktop's default handler for it. Never through a shell.
Status open_default(std::string_view text);

// Any thread. Starts `program`, looked up on PATH, with `text` as its single argument; does
// not wait for it.
Status open_with(std::string_view text, std::string_view program);

}  // namespace keymoor::platform::gtk
