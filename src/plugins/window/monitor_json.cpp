/*
 * Turns the platform's geometry and monitor values into JSON for command replies. The larger
 * shapes are built from the smaller ones, so a change to a position or size object also shows in
 * every monitor that nests it. Statement order matters, because ordered_json keeps members in the
 * order they are inserted.
 */
#include "plugins/window/monitor_json.h"

namespace keymoor::plugins {

using nlohmann::ordered_json;

ordered_json position_json(platform::PhysicalPosition position) {
  ordered_json json = ordered_json::object();
  json["x"] = position.x;
  json["y"] = position.y;
  return json;
}

ordered_json cursor_json(platform::CursorPosition cursor) {
  ordered_json json = ordered_json::object();
  json["x"] = cursor.x;
  json["y"] = cursor.y;
  return json;
}

ordered_json size_json(platform::PhysicalSize size) {
  ordered_json json = ordered_json::object();
  json["width"] = size.width;
  json["height"] = size.height;
  return json;
}

ordered_json monitor_json(const platform::Monitor& monitor) {
  ordered_json json = ordered_json::object();
  // A monitor without a name keeps the member, as null.
  json["name"] = monitor.name ? ordered_json(*monitor.name) : ordered_json(nullptr);
  json["size"] = size_json(monitor.bounds.size);
  json["position"] = position_json(monitor.bounds.position);
  ordered_json work_area = ordered_json::object();
  work_area["position"] = position_json(monitor.work_area.position);
  work_area["size"] = size_json(monitor.work_area.size);
  json["workArea"] = std::move(work_area);
  json["scaleFactor"] = monitor.scale_factor;
  return json;
}

ordered_json monitor_json(const std::optional<platform::Monitor>& monitor) {
  return monitor ? monitor_json(*monitor) : ordered_json(nullptr);
}

// An empty list gives [], not null, because the array exists before the loop.
ordered_json monitors_json(const std::vector<platform::Monitor>& monitors) {
  ordered_json json = ordered_json::array();
  for (const platform::Monitor& monitor : monitors) json.push_back(monitor_json(monitor));
  return json;
}

}  // namespace keymoor::plugins
