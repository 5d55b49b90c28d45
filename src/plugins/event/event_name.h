#pragma once

#include <string>
#include <string_view>

#include "support/error.h"

// Event names: what a page listens to and emits. The names travel inside delivery scripts
// between single quotes as they stand, so the rule that admits them is also what keeps quotes,
// backslashes and line breaks out of those scripts.
namespace keymoor::plugins {

inline constexpr std::string_view kEventNameRule =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// A letter or digit in Unicode's sense: the Alphabetic property, or a numeric general category
// (Nd, Nl, No). Unicode 15.0.
bool is_unicode_alphanumeric(char32_t code_point);

// Every character a Unicode letter or digit or one of "-", "/", ":", "_"; the empty name
// passes. Text that is not well-formed UTF-8 does not.
bool is_valid_event_name(std::string_view name);

// A name that passed the rule.
class EventName {
 public:
  // Fails with kEventNameRule.
  static Result<EventName> parse(std::string text);
  // The shell's own names, fixed in the source; a name that breaks the rule is a programming
  // error.
  static EventName known(std::string_view text);

  const std::string& text() const { return text_; }
  friend bool operator==(const EventName&, const EventName&) = default;

 private:
  explicit EventName(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace keymoor::plugins
