/*
 * Reads a dotted version from the front, cutting off each part once it is stored, and writes the
 * parts back joined by dots.
 */
#include "platform/windows/web_view/runtime_loader/runtime_version.h"

#include <charconv>

namespace keymoor::platform::windows {

std::optional<RuntimeVersion> parse_runtime_version(std::string_view text) {
  RuntimeVersion version;
  for (std::size_t i = 0; i < version.parts.size(); ++i) {
    const std::size_t dot = text.find('.');
    const bool last = i + 1 == version.parts.size();
    // A dot must follow each of the first three parts and be absent from the fourth: "1.2.3" fails
    // at its third part, "1.2.3.4.5" at its fourth.
    if (last != (dot == std::string_view::npos)) return std::nullopt;
    const std::string_view part = last ? text : text.substr(0, dot);
    // from_chars alone would take a sign or stop early; only plain digits make a part.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    const auto [end, error] =
        std::from_chars(part.data(), part.data() + part.size(), version.parts[i]);
    // Digits alone can still overflow: 4294967296 is one past the 32-bit range and ends here.
    if (error != std::errc{} || end != part.data() + part.size()) return std::nullopt;
    if (!last) text.remove_prefix(dot + 1);
  }
  return version;
}

std::string to_string(const RuntimeVersion& version) {
  std::string text;
  for (const std::uint32_t part : version.parts) {
    if (!text.empty()) text += '.';
    text += std::to_string(part);
  }
  return text;
}

}  // namespace keymoor::platform::windows
