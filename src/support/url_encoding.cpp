/*
 * Percent-encodes and decodes the parts of a URL byte by byte. Encoding asks in_encode_set about
 * each byte, and decoding relies on hex_value. No set holds "%", so escapes already in the text
 * pass through unchanged: "%20" does not become "%2520".
 */
#include "support/url_encoding.h"

namespace keymoor::url::detail {

namespace {

bool in_set_ascii(char c, std::string_view members) {
  return members.find(c) != std::string_view::npos;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  // This catches 0x7F and the bytes of non-ASCII characters too, so the cast to char below sees
  // printable ASCII alone.
  if (byte < 0x20 || byte > 0x7E) {
    return true;
  }
  const char c = static_cast<char>(byte);
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      return in_set_ascii(c, " \"<>`");
    case EncodeSet::Query:
      return in_set_ascii(c, " \"#<>");
    case EncodeSet::SpecialQuery:
      return in_set_ascii(c, " \"#<>'");
    case EncodeSet::Path:
      return in_set_ascii(c, " \"#<>?`{}");
    case EncodeSet::Userinfo:
      return in_set_ascii(c, " \"#<>?`{}/:;=@[\\]^|");
  }
  return true;
}

void append_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (!in_encode_set(byte, set)) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0x0F]);
}

std::string percent_encode(std::string_view text, EncodeSet set) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    append_encoded(out, static_cast<unsigned char>(c), set);
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a "%4" at its end is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size() && is_ascii_hex_digit(text[i + 1]) &&
        is_ascii_hex_digit(text[i + 2])) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      // Stepping over the digits keeps the output from being decoded twice: "%2541" becomes "%41",
      // not "A".
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// These tests take an int so that the parser can pass its end marker, -1, which belongs to none of
// the classes.
bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }

bool is_ascii_hex_digit(int c) { return hex_value(c) >= 0; }

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char to_ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace keymoor::url::detail
