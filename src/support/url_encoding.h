#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Byte-level helpers of the URL parser. The parser works on UTF-8 bytes: once the input is
// well-formed UTF-8, every byte of a non-ASCII character is >= 0x80 and belongs to every
// percent-encode set, so encoding byte by byte equals UTF-8 percent-encoding per character.
namespace keymoor::url::detail {

enum class EncodeSet : std::uint8_t {
  C0Control,     // C0 controls and everything above '~'
  Fragment,      // C0Control + space " < > `
  Query,         // C0Control + space " # < >
  SpecialQuery,  // Query + '
  Path,          // Query + ? ` { }
  Userinfo,      // Path + / : ; = @ [ \ ] ^ |
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `byte`, as "%XX" (upper-case hex) when it belongs to `set`.
void append_encoded(std::string& out, unsigned char byte, EncodeSet set);

std::string percent_encode(std::string_view text, EncodeSet set);

// Replaces every "%XX" with the byte it names; other '%' signs stay as they are.
std::string percent_decode(std::string_view text);

bool is_ascii_alpha(int c);
bool is_ascii_digit(int c);
bool is_ascii_hex_digit(int c);
int hex_value(int c);  // -1 when `c` is not a hex digit
char to_ascii_lower(char c);

}  // namespace keymoor::url::detail
