#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/shell.h"

// The result shapes of the window and web view commands, with their members in the order pages
// see them.
namespace keymoor::plugins {

// {"x", "y"}: whole physical pixels.
nlohmann::ordered_json position_json(platform::PhysicalPosition position);
// {"x", "y"}: the pointer, with fractions.
nlohmann::ordered_json cursor_json(platform::CursorPosition cursor);
// {"width", "height"}.
nlohmann::ordered_json size_json(platform::PhysicalSize size);
// {"name", "size", "position", "workArea": {"position", "size"}, "scaleFactor"}.
nlohmann::ordered_json monitor_json(const platform::Monitor& monitor);
// A Monitor, or null.
nlohmann::ordered_json monitor_json(const std::optional<platform::Monitor>& monitor);
nlohmann::ordered_json monitors_json(const std::vector<platform::Monitor>& monitors);

}  // namespace keymoor::plugins
