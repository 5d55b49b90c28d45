#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace keymoor {

// A shell wildcard pattern matched against a whole label, case-sensitively, byte by byte:
// "*" matches any run of characters (the empty one too), "?" any one character, "[set]" one
// character of the set and "[!set]" one character outside it. Inside a set "a-z" is a range,
// "-" first or last is itself, and "]" right after "[" or "[!" is itself. A "[" without a
// closing "]" is itself; every other character, the backslash included, matches itself.
//
// Matching keeps at most one resumption point (the last star seen), so it takes at most
// pattern length × label length steps however many stars the pattern has.
class WildcardPattern {
 public:
  // Fails only for a range whose ends are in descending order, such as "[z-a]", which would
  // otherwise silently match nothing.
  static Result<WildcardPattern> compile(std::string_view pattern);

  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }

 private:
  enum class TokenKind : std::uint8_t { Byte, AnyByte, Set, Star };
  struct Token {
    TokenKind kind = TokenKind::Byte;
    unsigned char byte = 0;       // Byte
    std::uint32_t set_index = 0;  // Set: index into sets_
  };

  bool token_matches(const Token& token, unsigned char byte) const;

  std::string text_;
  std::vector<Token> tokens_;
  std::vector<std::bitset<256>> sets_;  // already inverted for "[!...]"
};

}  // namespace keymoor
