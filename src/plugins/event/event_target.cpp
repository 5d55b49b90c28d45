/*
 * Translates event targets between page JSON and EventTarget, and decides which listeners an
 * emission or a window event reaches. Reading and writing share one table of kind names. Parsing
 * stops at the first bad member and returns its description as text, so a caller can put it inside
 * an argument error. The filters are closures that own their target or label, so they stay usable
 * after the caller's arguments are gone.
 */
#include "plugins/event/event_target.h"

#include <array>
#include <optional>
#include <utility>

namespace keymoor::plugins {

namespace {

using Kind = EventTargetKind;

// Read in both directions. A new enumerator needs a row here and a larger array size; without the
// row its name is refused on input and it is written as "Any" on output.
constexpr std::array<std::pair<Kind, std::string_view>, 6> kTargetKinds{{
    {Kind::Any, "Any"},
    {Kind::AnyLabel, "AnyLabel"},
    {Kind::App, "App"},
    {Kind::Window, "Window"},
    {Kind::Webview, "Webview"},
    {Kind::WebviewWindow, "WebviewWindow"},
}};

// The match is exact and case-sensitive: "Window" gives Kind::Window, "window" gives nullopt.
std::optional<Kind> kind_from_name(std::string_view name) {
  for (const auto& [kind, text] : kTargetKinds) {
    if (text == name) return kind;
  }
  return std::nullopt;
}

// For "Tab" the text starts: unknown variant `Tab`, expected one of `Any`, `AnyLabel`, and goes on
// in table order.
std::string unknown_kind_description(std::string_view name) {
  std::string text = "unknown variant `" + std::string(name) + "`, expected one of ";
  for (std::size_t i = 0; i < kTargetKinds.size(); ++i) {
    if (i > 0) text += ", ";
    text += "`" + std::string(kTargetKinds[i].second) + "`";
  }
  return text;
}

std::string type_description(std::string_view expected, const nlohmann::json& value) {
  return "type must be " + std::string(expected) + ", but is " + value.type_name();
}

}  // namespace

// The view points at a string literal, so it stays valid for the whole run. The final "Any"
// answers only a value that has no row in the table.
std::string_view event_target_kind_name(EventTargetKind kind) {
  for (const auto& [candidate, text] : kTargetKinds) {
    if (candidate == kind) return text;
  }
  return "Any";
}

bool has_label(EventTargetKind kind) { return kind != Kind::Any && kind != Kind::App; }

std::expected<EventTarget, std::string> event_target_from_json(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected(type_description("object", value));
  auto kind_member = value.find("kind");
  if (kind_member == value.end()) return std::unexpected(std::string("missing field `kind`"));
  if (!kind_member->is_string()) {
    return std::unexpected("`kind`: " + type_description("string", *kind_member));
  }
  // A reference into `value`, not a copy; get_ref throws on another type, hence the string check
  // before it.
  const auto& kind_text = kind_member->get_ref<const std::string&>();
  std::optional<Kind> kind = kind_from_name(kind_text);
  if (!kind) return std::unexpected(unknown_kind_description(kind_text));
  EventTarget target{.kind = *kind, .label = {}};
  // For Any and App the label is not even looked at, so {"kind": "App", "label": 5} parses and its
  // label stays empty.
  if (!has_label(*kind)) return target;
  auto label_member = value.find("label");
  if (label_member == value.end()) return std::unexpected(std::string("missing field `label`"));
  if (!label_member->is_string()) {
    return std::unexpected("`label`: " + type_description("string", *label_member));
  }
  target.label = label_member->get<std::string>();
  return target;
}

nlohmann::ordered_json event_target_json(const EventTarget& target) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["kind"] = event_target_kind_name(target.kind);
  if (has_label(target.kind)) json["label"] = target.label;
  return json;
}

// The two sides are not interchangeable. An emission to Window "main" reaches Window "main" and
// AnyLabel "main" but not WebviewWindow "main", while an emission to AnyLabel "main" reaches all
// four labelled kinds.
bool target_matches(const EventTarget& emission, const EventTarget& listener) {
  if (listener.kind == Kind::Any) return true;
  switch (emission.kind) {
    case Kind::Any:
      return true;
    case Kind::App:
      return listener.kind == Kind::App;
    // An emission to a label reaches every labelled listener of that label; an AnyLabel
    // listener hears every emission to its label.
    case Kind::AnyLabel:
      return has_label(listener.kind) && listener.label == emission.label;
    case Kind::Window:
    case Kind::Webview:
    case Kind::WebviewWindow:
      return (listener.kind == Kind::AnyLabel || listener.kind == emission.kind) &&
             listener.label == emission.label;
  }
  // Reached only by a value outside the enumerators. As the switch has no default, a compiler that
  // checks enum switches can report a kind left out.
  return false;
}

ListenerFilter emission_filter(EventTarget emission) {
  return [emission = std::move(emission)](const EventTarget& listener) {
    return target_matches(emission, listener);
  };
}

ListenerFilter window_event_filter(std::string label) {
  return [label = std::move(label)](const EventTarget& listener) {
    return (listener.kind == Kind::Window || listener.kind == Kind::WebviewWindow) &&
           listener.label == label;
  };
}

// Differs from window_event_filter in also admitting Webview listeners.
ListenerFilter drag_event_filter(std::string label) {
  return [label = std::move(label)](const EventTarget& listener) {
    return (listener.kind == Kind::Window || listener.kind == Kind::Webview ||
            listener.kind == Kind::WebviewWindow) &&
           listener.label == label;
  };
}

}  // namespace keymoor::plugins
