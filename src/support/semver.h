#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/error.h"

namespace keymoor {

// A semantic version (SemVer 2.0.0): major.minor.patch with an optional "-" pre-release and
// an optional "+" build part, each a dot-separated list of identifiers made of ASCII letters,
// digits and "-". Numeric identifiers (the three core numbers and all-digit pre-release
// identifiers) have no leading zeros; build identifiers may.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // without the "-"; empty when there is none
  std::string build;  // without the "+"; empty when there is none

  // Fails with "invalid semantic version `<text>`: " + the reason.
  static Result<SemanticVersion> parse(std::string_view text);
  // The text that parse() reads back into an equal version.
  std::string to_string() const;

  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

}  // namespace keymoor
