/*
 * Replaces markers in script templates in one pass from left to right, and quotes values so that
 * they can stand in a script as expressions. The two halves meet in the caller: render_template
 * inserts fill text without escaping it, so data has to pass through template_value or
 * template_text first.
 */
#include "bridge/scripts/script_template.h"

#include "bridge/json_text.h"

namespace keymoor::bridge {
namespace {

constexpr std::string_view kMarkerStart = "__TEMPLATE_";
constexpr std::string_view kMarkerEnd = "__";

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The first fill wins when two have the same name.
const TemplateFill* find_fill(std::span<const TemplateFill> fills, std::string_view name) {
  for (const TemplateFill& fill : fills) {
    if (fill.name == name) return &fill;
  }
  return nullptr;
}

}  // namespace

std::string render_template(std::string_view source, std::span<const TemplateFill> fills) {
  std::string out;
  out.reserve(source.size());
  std::size_t done = 0;
  for (std::size_t start = source.find(kMarkerStart); start != std::string_view::npos;
       start = source.find(kMarkerStart, start + 1)) {
    std::size_t name_end = start + kMarkerStart.size();
    while (name_end < source.size() && is_name_char(source[name_end])) ++name_end;
    // Without the closing underscores this is ordinary text; the search goes on one character
    // later, so a marker that overlaps the false start is still found.
    if (source.substr(name_end, kMarkerEnd.size()) != kMarkerEnd) continue;
    const std::string_view name =
        source.substr(start + kMarkerStart.size(), name_end - start - kMarkerStart.size());
    const TemplateFill* fill = find_fill(fills, name);
    // `done` stays put, so the unnamed marker is copied out with the text around it.
    if (fill == nullptr) continue;
    out.append(source.substr(done, start - done));
    out.append(fill->script);
    done = name_end + kMarkerEnd.size();
    // The loop header adds one, so the next search begins exactly at `done`, just behind the
    // marker.
    start = done - 1;
  }
  out.append(source.substr(done));
  return out;
}

std::string template_value(std::string_view json) {
  std::string out = "JSON.parse('";
  out.reserve(json.size() + 16);
  for (char c : json) {
    // Undone by the script's own literal parsing, which leaves JSON.parse the original JSON:
    // "it's" is written as JSON.parse('"it\'s"'). The JSON must hold no raw line break, which
    // would end the literal.
    if (c == '\\' || c == '\'') out.push_back('\\');
    out.push_back(c);
  }
  out += "')";
  return out;
}

std::string template_text(std::string_view text) { return template_value(json_string(text)); }

}  // namespace keymoor::bridge
