#pragma once

#include <string>
#include <string_view>

namespace keymoor::support {

// The file name a save dialog proposes for what a page names a download (its download
// attribute, an attachment's file name or the address's last segment): no folder separators,
// no leading dots (nothing hidden, no "." or ".."), no control characters, no trailing dots or
// spaces, no name that Windows keeps for a device ("CON", "nul.txt", "COM1"...), and at most
// 200 bytes, cut between characters with the extension kept. `fallback` when nothing is left.
std::string safe_download_name(std::string_view suggested,
                               std::string_view fallback = "download");

}  // namespace keymoor::support
