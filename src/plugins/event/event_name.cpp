/*
 * Checks event names one code point at a time. is_valid_event_name walks the text with a strict
 * UTF-8 decoder and stops at the first bad sequence or character; parse turns a refusal into an
 * error, while known only asserts.
 */
#include "plugins/event/event_name.h"

#include <cassert>
#include <cstdint>
#include <optional>
#include <utility>

namespace keymoor::plugins {

namespace {

// Decodes one UTF-8 sequence at `at`, advancing it; nullopt for anything ill-formed
// (truncated, overlong, a surrogate, beyond U+10FFFF).
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  // Sequence length, the lead byte's payload bits and the smallest value of that length.
  struct Form {
    std::uint8_t mask, marker;
    std::size_t length;
    char32_t minimum;
  };
  // For E2 82 AC the lead masked with F0 is E0, so the length is 3 and the payload bits are 2; the
  // continuations make it 0x20AC, above the minimum 0x800.
  static constexpr Form kForms[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800},
                                    {0xF8, 0xF0, 4, 0x10000}};
  const Form* form = nullptr;
  for (const Form& candidate : kForms) {
    if ((lead & candidate.mask) == candidate.marker) form = &candidate;
  }
  // Stray continuation bytes (80 to BF) and leads from F8 up match no form.
  if (form == nullptr) return std::nullopt;
  const std::size_t length = form->length;
  const char32_t minimum = form->minimum;
  char32_t value = lead & static_cast<std::uint8_t>(~form->mask);
  // Callers keep `at` below the size, so the subtraction cannot wrap; the test must precede the
  // reads below.
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto continuation = static_cast<std::uint8_t>(text[at + i]);
    if ((continuation & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (continuation & 0x3Fu);
  }
  // C0 80, for instance, decodes to 0, below the minimum of 0x80, and is refused as overlong.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  at += length;
  return value;
}

bool allowed(char32_t c) {
  return c == U'-' || c == U'/' || c == U':' || c == U'_' || is_unicode_alphanumeric(c);
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  std::size_t at = 0;
  while (at < name.size()) {
    std::optional<char32_t> c = next_code_point(name, at);
    if (!c || !allowed(*c)) return false;
  }
  return true;
}

Result<EventName> EventName::parse(std::string text) {
  if (!is_valid_event_name(text)) return fail(std::string(kEventNameRule));
  return EventName(std::move(text));
}

EventName EventName::known(std::string_view text) {
  // With NDEBUG defined this check disappears, and the name is then taken as it stands.
  assert(is_valid_event_name(text));
  return EventName(std::string(text));
}

}  // namespace keymoor::plugins
