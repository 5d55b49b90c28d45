#include "bridge/transport/media_type.h"

#include <cstddef>

#include "bridge/transport/protocol_headers.h"

namespace keymoor::bridge {
namespace {

bool is_whitespace(char c) { return c == ' ' || c == '\t'; }

// Changes ASCII letters only, so the result does not depend on the process locale.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

class MediaTypeReader {
 public:
  explicit MediaTypeReader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  // Must not be called at the end of the text; callers test at_end() first.
  char peek() const { return text_[pos_]; }
  void skip_whitespace() {
    while (!at_end() && is_whitespace(peek())) ++pos_;
  }
  bool consume(char c) {
    if (at_end() || peek() != c) return false;
    ++pos_;
    return true;
  }
  // The longest run of token characters; empty when there is none.
  std::string_view token() {
    const std::size_t start = pos_;
    while (!at_end() && is_http_token(text_.substr(pos_, 1))) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // A quoted string after its opening quote, unescaped; nothing when it is not closed or
  // holds a byte that a quoted string may not.
  std::optional<std::string> quoted_rest() {
    std::string value;
    while (!at_end()) {
      // Unsigned, so that bytes from 0x80 up pass the control-character tests below instead of
      // comparing as negative.
      const auto c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') return value;
      if (c == '\\') {
        if (at_end()) return std::nullopt;
        const auto escaped = static_cast<unsigned char>(text_[pos_++]);
        // An escape may hide a quote or a backslash but not a control byte: a\"b gives a"b.
        if (escaped != '\t' && (escaped < 0x20 || escaped == 0x7F)) return std::nullopt;
        value.push_back(static_cast<char>(escaped));
        continue;
      }
      if (c != '\t' && (c < 0x20 || c == 0x7F)) return std::nullopt;
      value.push_back(static_cast<char>(c));
    }
    return std::nullopt;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<MediaType> parse_media_type(std::string_view text) {
  MediaTypeReader reader(text);
  reader.skip_whitespace();
  MediaType media_type;
  const std::string_view type = reader.token();
  if (type.empty() || !reader.consume('/')) return std::nullopt;
  const std::string_view subtype = reader.token();
  if (subtype.empty()) return std::nullopt;
  media_type.type = lower(type);
  media_type.subtype = lower(subtype);

  reader.skip_whitespace();
  while (reader.consume(';')) {
    reader.skip_whitespace();
    if (reader.at_end() || reader.peek() == ';') continue;  // an empty parameter
    const std::string_view name = reader.token();
    if (name.empty() || !reader.consume('=')) return std::nullopt;
    std::string value;
    if (reader.consume('"')) {
      std::optional<std::string> quoted = reader.quoted_rest();
      if (!quoted) return std::nullopt;
      value = std::move(*quoted);
    } else {
      const std::string_view token = reader.token();
      if (token.empty()) return std::nullopt;
      value = std::string(token);
    }
    media_type.parameters.emplace_back(lower(name), std::move(value));
    reader.skip_whitespace();
  }
  if (!reader.at_end()) return std::nullopt;
  return media_type;
}

}  // namespace keymoor::bridge
