#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "support/error.h"

namespace keymoor {

// A compiled regular expression for texts that come from pages. The engine builds an automaton
// instead of backtracking: a search takes time linear in the text, its memory is bounded by
// the compiled expression alone and it never recurses per character, so no input, however
// long or however crafted, can overflow the stack or stall the search.
//
// Dialect (Perl-like, on UTF-8 text): case-sensitive; "^" and "$" match only at the start and
// the end of the whole text (never at line breaks); "." matches any character but "\n"; "\w",
// "\d" and "\s" are ASCII classes ("\w" is [0-9A-Za-z_]). Back-references and look-around are
// not part of the dialect and fail to compile. Copies share one compiled expression; searching
// is safe from any number of threads at once.
class Regex {
 public:
  // Fails with the engine's description of the fault, e.g. "missing ): (ab".
  static Result<Regex> compile(std::string_view pattern);

  // Whether the expression matches somewhere in `text` (an unanchored search).
  bool search(std::string_view text) const;
  const std::string& pattern() const;

 private:
  struct Compiled;
  explicit Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}

  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace keymoor
