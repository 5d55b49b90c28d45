#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Event targets: which listeners an emission is for, and what a listener registered for. In
// JSON an object whose `kind` names the variant, with `label` for the labelled ones.
namespace keymoor::plugins {

// Enumerators are spelt as the `kind` texts the page uses.
enum class EventTargetKind : std::uint8_t { Any, AnyLabel, App, Window, Webview, WebviewWindow };

struct EventTarget {
  EventTargetKind kind = EventTargetKind::Any;
  std::string label;  // AnyLabel, Window, Webview and WebviewWindow only; empty otherwise

  friend bool operator==(const EventTarget&, const EventTarget&) = default;
};

std::string_view event_target_kind_name(EventTargetKind kind);
bool has_label(EventTargetKind kind);

// Reads a target as the page sends it; members other than `kind` and the variant's `label`
// are ignored. The error is the inner description of the argument error.
std::expected<EventTarget, std::string> event_target_from_json(const nlohmann::json& value);
// {"kind": …} or {"kind": …, "label": …}, in that order.
nlohmann::ordered_json event_target_json(const EventTarget& target);

// Whether an emission for `emission` reaches a listener registered for `listener`. A listener
// of kind Any is reached by every emission; labels compare byte for byte.
bool target_matches(const EventTarget& emission, const EventTarget& listener);

// Which listeners, besides those of kind Any, one delivery reaches; an empty filter admits all.
using ListenerFilter = std::function<bool(const EventTarget& listener)>;

// The filter of an emission to a target (see target_matches).
ListenerFilter emission_filter(EventTarget emission);
// The filter of the shell's window events for window `label`: listeners of kind Window or
// WebviewWindow with that label (not AnyLabel: a window event is no emission to a label).
ListenerFilter window_event_filter(std::string label);
// The filter of the drag events over window `label`: listeners of the window or of its web
// view, that is of kind Window, Webview or WebviewWindow with that label.
ListenerFilter drag_event_filter(std::string label);

}  // namespace keymoor::plugins
