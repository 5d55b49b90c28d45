#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 as the Unicode standard defines it well-formed: no overlong forms, no surrogates,
// nothing above U+10FFFF.
namespace keymoor::utf8 {

struct Sequence {
  std::size_t length;  // bytes taken: the whole sequence, or its maximal ill-formed subpart
  bool well_formed;
};

// The sequence that starts at text[at] (at < text.size()). An ill-formed one is its maximal
// subpart, at least the lead byte: the unit a decoder replaces with one U+FFFD.
Sequence sequence_at(std::string_view text, std::size_t at);

// `text` with each maximal ill-formed subpart replaced by U+FFFD, as the web platform's
// decoders do.
std::string well_formed(std::string_view text);

}  // namespace keymoor::utf8
