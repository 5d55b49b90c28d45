#pragma once

#include <string>
#include <string_view>

namespace keymoor::support {

// Writes `text` as exactly one command-line argument by the Windows convention that the C
// runtime's argument parser reads back: enclosed in double quotes, a backslash before every
// inner double quote, and every run of backslashes doubled where it stands before a double
// quote or before the closing quote.
std::string quote_windows_argument(std::string_view text);

}  // namespace keymoor::support
