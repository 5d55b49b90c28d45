#pragma once

#include <span>
#include <string>
#include <string_view>

// Filling the page script templates. A template names each value it takes with a marker
// __TEMPLATE_<name>__ (<name> made of ASCII letters and digits), which keeps the template file
// itself a valid script.
namespace keymoor::bridge {

struct TemplateFill {
  std::string_view name;    // the marker's <name>
  std::string_view script;  // the script text that replaces the marker, inserted as it stands
};

// `source` with every marker that `fills` names replaced by its script text. Inserted texts are
// not searched again; markers that `fills` does not name stay as they are.
std::string render_template(std::string_view source, std::span<const TemplateFill> fills);

// JSON text `json` as a script expression: "JSON.parse('" + `json` with a backslash before
// every backslash and single quote + "')".
std::string template_value(std::string_view json);

// Text `text` as a script expression evaluating to that string: template_value of its JSON
// string (bytes that are not valid UTF-8 become U+FFFD).
std::string template_text(std::string_view text);

}  // namespace keymoor::bridge
