/*
 * Checks that an invoke key is made by drawing bytes from the shell's random source and encoding
 * them as text, and that a failing source gives an error instead of a key. make_invoke_key runs
 * against FakeShell, whose bytes are predictable, while encode_invoke_key is also called directly
 * with chosen bytes.
 */
#include "main/invoke_key.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "support/fake_shell.h"

namespace keymoor::startup {
namespace {

TEST(InvokeKey, EncodesTheDrawnBytes) {
  struct Row {
    std::uint8_t first_byte;  // the fake's random bytes count up from here
    std::string_view key;
  };
  // The second row draws 0xF0 to 0xFF, so it covers the high byte values.
  const Row rows[] = {
      {0x00, "009c61o!#m2NH?C3>iWS"},
      {0xF0, "[Bu8v].4}L}1:^-@qDS{"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key));
    auto state = std::make_shared<testing::FakeState>();
    state->next_random_byte = row.first_byte;
    testing::FakeShell shell(state);
    ::testing::internal::CaptureStderr();
    Result<std::string> key = make_invoke_key(shell);
    // The key is a secret: drawing it writes nothing anywhere.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(key.has_value()) << key.error().message;
    EXPECT_EQ(*key, row.key);
    // Exactly the key's 16 bytes were drawn.
    EXPECT_EQ(state->next_random_byte, static_cast<std::uint8_t>(row.first_byte + 16));
  }
}

TEST(InvokeKey, FailingRandomSourceIsAnError) {
  auto state = std::make_shared<testing::FakeState>();
  state->random_failure = "The random generator is unavailable. (os error 5)";
  testing::FakeShell shell(state);
  Result<std::string> key = make_invoke_key(shell);
  ASSERT_FALSE(key.has_value());
  EXPECT_EQ(key.error().message,
            "Failed to draw the invoke key: The random generator is unavailable. (os error 5)");
}

TEST(InvokeKey, EncodingIsTwentyCharactersThatNeedNoEscapingInScripts) {
  // Every four bytes become five characters, so 16 bytes give 20, and equal input groups give the
  // same five characters four times.
  std::array<std::uint8_t, kInvokeKeyBytes> ones{};
  ones.fill(0xFF);
  const std::string key = encode_invoke_key(ones);
  EXPECT_EQ(key, "%nSc0%nSc0%nSc0%nSc0");
  for (std::size_t start : {0x00U, 0x10U, 0x55U, 0xAAU, 0xF0U}) {
    std::array<std::uint8_t, kInvokeKeyBytes> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // The step is odd, so the 16 bytes all differ even after wrapping at 256.
      bytes[i] = static_cast<std::uint8_t>(start + i * 37);
    }
    const std::string text = encode_invoke_key(bytes);
    SCOPED_TRACE(text);
    EXPECT_EQ(text.size(), 20U);
    // These characters could end a script string or start an escape in it.
    EXPECT_EQ(text.find_first_of("\"'\\`"), std::string::npos);
  }
}

}  // namespace
}  // namespace keymoor::startup
