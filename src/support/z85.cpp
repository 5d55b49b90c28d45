/*
 * Reads the input in groups of four bytes and writes each as five base-85 digits looked up by
 * value; empty input gives empty text.
 */
#include "support/z85.h"

#include <string_view>

namespace keymoor::z85 {
namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(kAlphabet.size() == 85);

}  // namespace

Result<std::string> encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) {
    return fail("Z85 input length must be a multiple of 4 bytes");
  }
  std::string text(bytes.size() / 4 * 5, '\0');
  auto out = text.begin();
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    // Widening each byte before the shift keeps the top one out of the sign bit of an int.
    std::uint32_t value = std::uint32_t{bytes[i]} << 24 | std::uint32_t{bytes[i + 1]} << 16 |
                          std::uint32_t{bytes[i + 2]} << 8 | std::uint32_t{bytes[i + 3]};
    // Fill the group from its least significant digit backwards.
    for (int digit = 4; digit >= 0; --digit) {
      // Bytes 0, 0, 0, 86 give the text 00011.
      out[digit] = kAlphabet[value % 85];
      value /= 85;
    }
    out += 5;
  }
  return text;
}

}  // namespace keymoor::z85
