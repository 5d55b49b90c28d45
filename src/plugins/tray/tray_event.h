#pragma once

#include <string>
#include <string_view>

#include "platform/shell.h"

namespace keymoor::plugins {

// A tray event as the page's handler receives it: {"type", "id", "position", "rect"} and, for
// clicks, "button" and "buttonState" ("Left" / "Right" / "Middle", "Up" / "Down"). Positions
// and sizes are physical pixels.
std::string tray_event_json(const platform::TrayEvent& event, std::string_view tray_id);

}  // namespace keymoor::plugins
