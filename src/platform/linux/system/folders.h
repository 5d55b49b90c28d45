#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/shell.h"

namespace keymoor::platform::gtk {

// The XDG folders as GLib reads them; "unknown path" when the desktop defines none.
Result<std::string> known_folder(KnownFolder folder);
Result<std::string> executable_path();
Result<std::string> executable_folder();
Result<std::string> temp_folder();
Result<std::string> current_folder();
// Where what the user saves goes first: the Downloads folder, or the home folder without one.
std::string save_folder();
// Makes `path` and any missing parents, then gives `path` itself the mode 0700: chmod, unlike
// mkdir, ignores the file-creation mask, and an existing folder is tightened as well.
// "cannot make <path> private: <system message> (os error N)" otherwise.
Status make_private_folder(const std::string& path);
Status set_environment(std::string_view name, std::string_view value);
Status random_bytes(std::span<std::uint8_t> out);

}  // namespace keymoor::platform::gtk
