/*
 * Checks z85::encode against fixed vectors, digit by digit, and on lengths it must refuse. Four
 * bytes become five characters, and the answer is a Result, so the tests look at has_value before
 * they read the text or the error.
 */
#include "support/z85.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keymoor {
namespace {

// A character's position is its digit value, so the order matters: '0' is 0, 'a' is 10, 'A' is 36
// and '#' is 84.
constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

TEST(Z85Encode, KnownGroups) {
  struct Row {
    std::vector<std::uint8_t> bytes;
    std::string_view text;
  };
  const Row rows[] = {
      {{}, ""},
      // ZeroMQ's reference vector.
      {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"},
      {{0x00, 0x00, 0x00, 0x00}, "00000"},
      {{0x00, 0x00, 0x00, 0x55}, "00010"},  // 85: digits run most significant first
      {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},  // the largest group
      {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E,
        0x0F},
       "009c61o!#m2NH?C3>iWS"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text));
    Result<std::string> text = z85::encode(row.bytes);
    ASSERT_TRUE(text.has_value()) << text.error().message;
    EXPECT_EQ(*text, row.text);
  }
}

TEST(Z85Encode, EveryDigitUsesItsAlphabetCharacter) {
  for (std::uint8_t value = 0; value < 85; ++value) {
    SCOPED_TRACE(int{value});
    // A value below 85 fits into the last base-85 digit, so the first four characters stay '0'.
    const std::array<std::uint8_t, 4> bytes{0, 0, 0, value};
    Result<std::string> text = z85::encode(bytes);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, std::string("0000") + kAlphabet[value]);
  }
}

TEST(Z85Encode, RejectsLengthsThatAreNotWholeGroups) {
  // Sizes on both sides of a multiple of four; 0 is absent because empty input encodes to empty
  // text.
  for (std::size_t size : {1U, 2U, 3U, 5U, 15U, 17U}) {
    SCOPED_TRACE(size);
    const std::vector<std::uint8_t> bytes(size, 0x41);
    Result<std::string> text = z85::encode(bytes);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().message, "Z85 input length must be a multiple of 4 bytes");
  }
}

}  // namespace
}  // namespace keymoor
