#pragma once

// The few X11 calls the shell needs. Xlib's headers define macros such as Status, None and
// Window that collide with the core's names, so they stay inside x11_glue.cpp.

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

namespace keymoor::platform::gtk {

struct X11FrameExtents {
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
};

// The X server's current time, for focus requests that the window manager must not treat as
// stale. 0 (meaning "now") when the display is not an X11 display.
std::uint32_t x11_server_time(GdkWindow* window);

// The frame, in device pixels, that the window manager says it would put around a normal
// window, asked for with _NET_REQUEST_FRAME_EXTENTS on a window that is never mapped.
// Nothing when no window manager offers that estimate (or none runs) or when it does not
// answer within `timeout_ms`.
std::optional<X11FrameExtents> x11_estimate_frame_extents(GdkDisplay* display, int timeout_ms);

// The widget of this process that owns the X window `xid`, or null.
GtkWidget* x11_widget_for_window(GdkDisplay* display, unsigned long xid);

}  // namespace keymoor::platform::gtk
