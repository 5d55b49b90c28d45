#pragma once

#include <string>
#include <string_view>

// How the external opener reads the text it is given: an address, or a path. A text is looked
// up as a file only when it is an absolute path; an address is handed over as the address it
// is, even when the working folder holds a folder whose name spells it ("https:/host").
namespace keymoor::support {

enum class OpenTarget {
  Address,       // a scheme and a colon: "https://…", "mailto:…", "file:///…"
  AbsolutePath,  // a path from a root that does not depend on the working folder
  RelativePath,  // anything else; never opened
};

enum class PathStyle { Posix, Windows };

// A scheme is a letter followed by letters, digits, "+", "-" or ".", then ":". One letter
// before the colon is a Windows drive ("C:\…"), which is a path in either style. Absolute
// paths start with "/" (POSIX); with a drive and a separator, or with two separators (a share
// or a device) on Windows, where "\dir" (relative to the working folder's drive) and "C:dir"
// (to that drive's working folder) are relative.
OpenTarget classify_open_target(std::string_view text, PathStyle style);

// The refusal for a relative path.
std::string relative_path_refusal(std::string_view text);

}  // namespace keymoor::support
