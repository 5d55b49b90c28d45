#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "platform/shell.h"

namespace keymoor::platform::gtk {

// GDK reports monitors in logical pixels; the core counts physical ones.
Monitor monitor_from_gdk(GdkMonitor* monitor);

Result<std::vector<Monitor>> list_monitors();
// The monitor the system calls primary; X servers without one (a bare Xvfb) get the first.
Result<std::optional<Monitor>> primary_monitor();
std::optional<Monitor> monitor_of_window(GdkWindow* window);
Result<CursorPosition> cursor_position();

// The window manager's frame around a client area, in physical pixels, as it would draw it
// for a window that is not mapped yet. See decoration_frame() in gtk_shell.cpp.
Result<FrameInsets> estimated_decoration_frame();

}  // namespace keymoor::platform::gtk
