#include "support/utf8.h"

namespace keymoor::utf8 {

Sequence sequence_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {1, true};
  std::size_t needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return {1, false};
  }
  // The continuation bytes are taken one by one; the first one out of range ends the maximal
  // subpart and is not part of it.
  std::size_t seen = 0;
  while (seen < needed && at + 1 + seen < text.size()) {
    const auto next = static_cast<unsigned char>(text[at + 1 + seen]);
    if (next < lower || next > upper) break;
    lower = 0x80;
    upper = 0xBF;
    ++seen;
  }
  return {seen + 1, seen == needed};
}

std::string well_formed(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // The byte that ended an ill-formed subpart starts the next sequence.
    const Sequence sequence = sequence_at(text, i);
    if (sequence.well_formed) {
      out.append(text.substr(i, sequence.length));
    } else {
      out.append(kReplacement);
    }
    i += sequence.length;
  }
  return out;
}

}  // namespace keymoor::utf8
