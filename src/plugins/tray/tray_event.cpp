/*
 * Builds the JSON text sent to a page for one native tray event. tray_event_json fills an
 * ordered_json, so members are written in the order they are assigned, with type_name and
 * button_name supplying the strings. Nothing is kept between calls.
 */
#include "plugins/tray/tray_event.h"

#include <nlohmann/json.hpp>

#include "plugins/window/monitor_json.h"

namespace keymoor::plugins {
namespace {

using nlohmann::ordered_json;
using platform::TrayEvent;

const char* type_name(TrayEvent::Kind kind) {
  switch (kind) {
    case TrayEvent::Kind::Click:
      return "Click";
    case TrayEvent::Kind::DoubleClick:
      return "DoubleClick";
    case TrayEvent::Kind::Enter:
      return "Enter";
    case TrayEvent::Kind::Move:
      return "Move";
    case TrayEvent::Kind::Leave:
      return "Leave";
  }
  // Only a value outside the enumerators gets here; the return keeps the function from running off
  // its end.
  return "Click";
}

const char* button_name(platform::MouseButton button) {
  switch (button) {
    case platform::MouseButton::Left:
      return "Left";
    case platform::MouseButton::Right:
      return "Right";
    case platform::MouseButton::Middle:
      return "Middle";
  }
  return "Left";
}

}  // namespace

std::string tray_event_json(const TrayEvent& event, std::string_view tray_id) {
  ordered_json json = ordered_json::object();
  json["type"] = type_name(event.kind);
  json["id"] = tray_id;
  json["position"] = position_json(event.pointer);
  json["rect"] = ordered_json{{"position", position_json(event.icon_rect.position)},
                              {"size", size_json(event.icon_rect.size)}};
  // Enter, Move and Leave name no button. A left double click gets "button": "Left" but no
  // "buttonState", which is added for Click alone.
  if (event.kind == TrayEvent::Kind::Click || event.kind == TrayEvent::Kind::DoubleClick) {
    json["button"] = button_name(event.button);
  }
  if (event.kind == TrayEvent::Kind::Click) {
    json["buttonState"] = event.state == platform::ButtonState::Down ? "Down" : "Up";
  }
  return json.dump();
}

}  // namespace keymoor::plugins
