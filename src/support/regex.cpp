#include "support/regex.h"

#include <utility>

#include <re2/re2.h>

namespace keymoor {

namespace {

re2::StringPiece piece(std::string_view text) { return {text.data(), text.size()}; }

RE2::Options engine_options() {
  RE2::Options options;  // UTF-8, case-sensitive, "." stops at "\n", "^" and "$" at the ends
  // A faulty pattern is the caller's error to report, not a line on standard error.
  options.set_log_errors(false);
  return options;
}

}  // namespace

struct Regex::Compiled {
  explicit Compiled(std::string_view pattern) : expression(piece(pattern), engine_options()) {}
  RE2 expression;
};

Result<Regex> Regex::compile(std::string_view pattern) {
  auto compiled = std::make_shared<const Compiled>(pattern);
  if (!compiled->expression.ok()) return fail(compiled->expression.error());
  return Regex(std::move(compiled));
}

bool Regex::search(std::string_view text) const {
  return RE2::PartialMatch(piece(text), compiled_->expression);
}

const std::string& Regex::pattern() const { return compiled_->expression.pattern(); }

}  // namespace keymoor
