#pragma once

#include <string>
#include <string_view>

// The core speaks UTF-8; Win32 speaks UTF-16. Every conversion between the two happens here.
namespace keymoor::platform::windows {

// Invalid UTF-8 sequences become U+FFFD.
std::wstring widen(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);

}  // namespace keymoor::platform::windows
