#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/shell.h"
#include "support/error.h"

namespace keymoor::startup {

// Number of random bytes behind an invoke key; their Z85 text is 20 characters long.
inline constexpr std::size_t kInvokeKeyBytes = 16;

// Draws a fresh invoke key from the operating system's cryptographic random generator. A
// failing generator is an error: a key from any weaker source would let pages guess it. The
// key is a secret of the running process, so nothing here logs or keeps it.
Result<std::string> make_invoke_key(platform::Shell& shell);

// The Z85 text of the given key bytes.
std::string encode_invoke_key(std::span<const std::uint8_t, kInvokeKeyBytes> bytes);

}  // namespace keymoor::startup
