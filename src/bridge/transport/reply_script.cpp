/*
 * Builds the script text that passes a reply to a page callback. parse_form_length chooses between
 * a literal and the JSON.parse form; its result serves both to reserve the string and to tell
 * append_embedded which form to write. Of the public functions only reply_script checks the JSON
 * first.
 */
#include "bridge/transport/reply_script.h"

#include "bridge/json_text.h"
#include "support/error.h"

namespace keymoor::bridge {
namespace {

constexpr std::string_view kOpen = "JSON.parse('";
constexpr std::string_view kClose = "')";

// Length of the JSON.parse form, or 0 when `json` is embedded as it stands.
std::size_t parse_form_length(std::string_view json) {
  // The size test comes first, so front() is never reached on empty text. Exactly 10240 bytes
  // still stay a literal, as does longer text that begins with whitespace.
  if (json.size() <= kLiteralJsonLimit || (json.front() != '{' && json.front() != '[')) return 0;
  std::size_t escapes = 0;
  for (char c : json) {
    // These four characters each grow by one byte and must match the cases in append_embedded, or
    // the reserved length is wrong. For example, a 10300-byte array with 4 single quotes needs 12
    // + 10300 + 4 + 2 = 10318 bytes.
    if (c == '\\' || c == '\'' || c == '\n' || c == '\r') ++escapes;
  }
  const std::size_t length = kOpen.size() + json.size() + escapes + kClose.size();
  return length < kParseFormLimit ? length : 0;
}

void append_embedded(std::string& form, std::string_view json, std::size_t parse_form) {
  if (parse_form == 0) {
    form += json;
    return;
  }
  form += kOpen;
  for (char c : json) {
    switch (c) {
      case '\\': form += "\\\\"; break;
      case '\'': form += "\\'"; break;
      // JSON allows raw line breaks between tokens; a single-quoted script string does not.
      case '\n': form += "\\n"; break;
      case '\r': form += "\\r"; break;
      default: form.push_back(c); break;
    }
  }
  form += kClose;
}

}  // namespace

std::string embedded_json(std::string_view json) {
  const std::size_t parse_form = parse_form_length(json);
  std::string form;
  form.reserve(parse_form == 0 ? json.size() : parse_form);
  append_embedded(form, json, parse_form);
  return form;
}

std::string run_callback_script(std::uint32_t id, std::string_view json) {
  constexpr std::string_view kCall = "window.__BRIDGE_INTERNALS__.runCallback(";
  const std::string id_text = std::to_string(id);
  const std::size_t parse_form = parse_form_length(json);
  std::string script;
  // The 2 stands for ", " and the final 1 for the closing parenthesis.
  script.reserve(kCall.size() + id_text.size() + 2 + (parse_form == 0 ? json.size() : parse_form) +
                 1);
  script += kCall;
  script += id_text;
  script += ", ";
  append_embedded(script, json, parse_form);
  script += ')';
  return script;
}

std::string reply_script(std::uint32_t id, std::string_view json, std::uint32_t error_id) {
  // Invalid text never enters the script; the error message goes through json_string first, so the
  // argument is still a well-formed JSON string.
  if (const Status valid = check_json_text(json); !valid) {
    return run_callback_script(error_id, json_string(valid.error().message));
  }
  return run_callback_script(id, json);
}

}  // namespace keymoor::bridge
