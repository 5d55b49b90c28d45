/*
 * Fills a 16-byte buffer from the shell's random source and returns it as Z85 text, or passes the
 * shell's error on with a prefix.
 */
#include "main/invoke_key.h"

#include <array>

#include "support/z85.h"

namespace keymoor::startup {

std::string encode_invoke_key(std::span<const std::uint8_t, kInvokeKeyBytes> bytes) {
  // The result below is dereferenced without a test, so an unsuitable key length has to stop the
  // build here.
  static_assert(kInvokeKeyBytes % 4 == 0, "Z85 encodes whole groups of 4 bytes");
  // Cannot fail: the length is a whole number of groups.
  return *z85::encode(bytes);
}

Result<std::string> make_invoke_key(platform::Shell& shell) {
  std::array<std::uint8_t, kInvokeKeyBytes> bytes{};
  if (Status drawn = shell.random_bytes(bytes); !drawn) {
    return fail("Failed to draw the invoke key: " + drawn.error().message);
  }
  return encode_invoke_key(bytes);
}

}  // namespace keymoor::startup
