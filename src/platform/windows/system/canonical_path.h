#pragma once

#include <string>
#include <string_view>

#include "support/error.h"

namespace keymoor::platform::windows {

// The absolute path of an existing file or folder with every link resolved and every name in
// the case it has on disk, spelled without the "\\?\" prefix wherever the plain spelling
// names the same thing.
Result<std::wstring> canonical_path(const std::wstring& path);

// `path` without its verbatim prefix when the plain spelling means the same: "\\?\C:\x" becomes
// "C:\x" and "\\?\UNC\server\share\x" becomes "\\server\share\x". The prefix stays when the
// plain spelling would be read differently or not at all: a drive without a root ("\\?\C:" is
// the volume), a UNC path without a share, an empty, "." or ".." part, a part that ends in "."
// or " ", holds "/" or a character that names cannot hold, or is a DOS device name ("NUL",
// "com1.txt"), or a plain spelling of MAX_PATH characters or more. Anything else is returned
// as given.
std::wstring without_verbatim_prefix(std::wstring_view path);

}  // namespace keymoor::platform::windows
