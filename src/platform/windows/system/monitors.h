#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "platform/shell.h"

namespace keymoor::platform::windows {

// Monitors in physical pixels of the virtual screen, as a per-monitor aware process sees them.
Result<std::vector<Monitor>> list_monitors();
// The monitor the system marks as primary (its top-left corner is the virtual screen's origin);
// none when no monitor is marked.
Result<std::optional<Monitor>> primary_monitor();
// Nothing for a monitor that has gone meanwhile.
std::optional<Monitor> describe_monitor(HMONITOR monitor);
Result<CursorPosition> cursor_position();

}  // namespace keymoor::platform::windows
