#include "support/download_name.h"

#include <array>
#include <cstddef>

#include "support/utf8.h"

namespace keymoor::support {
namespace {

constexpr std::size_t kMaxBytes = 200;
// Keeps the extension when a long name is cut, if the extension itself is short.
constexpr std::size_t kMaxExtensionBytes = 16;

bool forbidden(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Separators of either system, and the characters Windows refuses in names.
  return byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' ||
         c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "con", "nul.txt", "com1.tar.gz": the part before the first dot names a device.
bool device_name(std::string_view name) {
  std::string stem;
  for (char c : name.substr(0, name.find('.'))) stem.push_back(lower(c));
  while (!stem.empty() && (stem.back() == ' ')) stem.pop_back();
  constexpr std::array<std::string_view, 6> plain{"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (std::string_view device : plain) {
    if (stem == device) return true;
  }
  if (stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt"))) {
    const char digit = stem[3];
    return digit >= '0' && digit <= '9';
  }
  return false;
}

// The longest start of `text` of at most `bytes` bytes that ends between two characters.
std::string_view cut(std::string_view text, std::size_t bytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + utf8::sequence_at(text, end).length;
    if (next > bytes) break;
    end = next;
  }
  return text.substr(0, end);
}

}  // namespace

std::string safe_download_name(std::string_view suggested, std::string_view fallback) {
  // What follows the last separator is the name; each forbidden character becomes "_".
  const std::size_t slash = suggested.find_last_of("/\\");
  const std::string_view last = slash == std::string_view::npos ? suggested
                                                                : suggested.substr(slash + 1);
  std::string name;
  for (char c : utf8::well_formed(last)) name.push_back(forbidden(c) ? '_' : c);
  std::size_t start = 0;
  while (start < name.size() && (name[start] == '.' || name[start] == ' ')) ++start;
  name.erase(0, start);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  if (name.size() > kMaxBytes) {
    const std::size_t dot = name.rfind('.');
    const bool keep = dot != std::string::npos && name.size() - dot <= kMaxExtensionBytes;
    const std::string extension = keep ? name.substr(dot) : std::string();
    const std::string_view stem = keep ? std::string_view(name).substr(0, dot) : name;
    name = std::string(cut(stem, kMaxBytes - extension.size())) + extension;
  }
  if (name.empty()) return std::string(fallback);
  if (device_name(name)) name.insert(0, "_");
  return name;
}

}  // namespace keymoor::support
