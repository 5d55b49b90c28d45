#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "support/error.h"

// Z85, the ZeroMQ Base-85 encoding: every 4 bytes, read as a big-endian 32-bit number, become
// 5 characters, most significant digit first. The alphabet holds neither quotes nor a
// backslash, so encoded text can sit inside a JSON or script string literal unescaped.
namespace keymoor::z85 {

// Fails when the number of bytes is not a multiple of 4.
Result<std::string> encode(std::span<const std::uint8_t> bytes);

}  // namespace keymoor::z85
