#pragma once

#include <string>
#include <string_view>

// The invoke-key test of the message entry. The key proves that a bridge message comes from a
// document that ran the shell's scripts, so neither its comparison time nor any diagnostic may
// tell a page anything about the expected key.
namespace keymoor::bridge {

// True when `received` equals `expected` byte for byte. The time taken depends on the length
// of `expected` (and on whether the lengths differ), never on where the first differing byte
// is.
bool invoke_key_matches(std::string_view received, std::string_view expected);

// The standard-error line (without its line break) for a message whose key did not match. It
// names the command, written as a JSON string and cut after 64 bytes so that one line stays
// one short line whatever the page sent, and the received key's length only: a received text
// can hold the expected key, joined by the engine with a header of the page's own.
std::string invoke_key_mismatch_line(std::string_view received, std::string_view cmd);

}  // namespace keymoor::bridge
