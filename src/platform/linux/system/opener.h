#pragma once

#include <string_view>

#include "support/error.h"

namespace keymoor::platform::gtk {

// Any thread. An address (a scheme and a colon) goes as it stands to the desktop's default
// handler for its scheme; an absolute path that exists, by its canonical path, to the handler
// for its type (a folder's is the file manager). A relative path is refused, never resolved
// against the working folder. Never through a shell.
Status open_default(std::string_view text);

// Any thread. Starts `program`, looked up on PATH, with `text` as its single argument; does
// not wait for it. A relative path is refused, as the program would resolve it against the
// working folder.
Status open_with(std::string_view text, std::string_view program);

}  // namespace keymoor::platform::gtk
