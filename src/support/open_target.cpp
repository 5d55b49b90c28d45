/*
 * Sorts a text into address, absolute path or relative path by its spelling alone, without asking
 * the file system. has_scheme and is_absolute share no accepted text, and whatever both reject
 * counts as relative, an empty text included.
 */
#include "support/open_target.h"

namespace keymoor::support {
namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_separator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::Windows && c == '\\');
}

bool has_scheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  // A colon at index 2 or later also means the text has a first character to look at. "C:/dir" has
  // its colon at index 1 and falls through to the path test.
  if (colon == std::string_view::npos || colon < 2 || !is_letter(text[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!is_letter(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool is_absolute(std::string_view text, PathStyle style) {
  if (style == PathStyle::Posix) return text.starts_with('/');
  if (text.size() >= 3 && is_letter(text[0]) && text[1] == ':' && is_separator(text[2], style)) {
    return true;
  }
  return text.size() >= 2 && is_separator(text[0], style) && is_separator(text[1], style);
}

}  // namespace

OpenTarget classify_open_target(std::string_view text, PathStyle style) {
  if (has_scheme(text)) return OpenTarget::Address;
  if (is_absolute(text, style)) return OpenTarget::AbsolutePath;
  return OpenTarget::RelativePath;
}

std::string relative_path_refusal(std::string_view text) {
  return "not an absolute path or a URL: " + std::string(text);
}

}  // namespace keymoor::support
