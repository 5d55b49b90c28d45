/*
 * Reads monitor geometry and the pointer position from GDK and turns them into the core's
 * physical-pixel types by multiplying with GDK's integer scale factor. Each query starts from the
 * default display and looks it up afresh, so nothing is cached between calls. Without a display
 * the listing, primary and cursor queries fail, while the window query and the frame estimate give
 * an empty or default result.
 */
#include "platform/linux/system/monitors.h"

#include <algorithm>

#include "platform/linux/system/x11_glue.h"

namespace keymoor::platform::gtk {
namespace {

// Position and size are both multiplied by the one factor: a logical 1920x1080 monitor at x 1920
// with scale 2 becomes 3840x2160 at x 3840. A negative size is clamped to 0 first, as the cast to
// unsigned would turn it into a huge one.
PhysicalRect physical(const GdkRectangle& logical, int scale) {
  return {{logical.x * scale, logical.y * scale},
          {static_cast<std::uint32_t>(std::max(0, logical.width * scale)),
           static_cast<std::uint32_t>(std::max(0, logical.height * scale))}};
}

GdkDisplay* display_or_null() { return gdk_display_get_default(); }

}  // namespace

Monitor monitor_from_gdk(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry{};
  GdkRectangle work_area{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  Monitor result;
  // GDK gives null for an unknown model; the name then keeps its default.
  if (const char* model = gdk_monitor_get_model(monitor)) result.name = model;
  result.bounds = physical(geometry, scale);
  result.work_area = physical(work_area, scale);
  result.scale_factor = scale;
  return result;
}

Result<std::vector<Monitor>> list_monitors() {
  GdkDisplay* display = display_or_null();
  if (display == nullptr) return fail("no display");
  std::vector<Monitor> monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) {
      monitors.push_back(monitor_from_gdk(monitor));
    }
  }
  return monitors;
}

Result<std::optional<Monitor>> primary_monitor() {
  GdkDisplay* display = display_or_null();
  if (display == nullptr) return fail("no display");
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  // A display without monitors is a success holding no monitor, unlike a missing display, which is
  // an error.
  if (monitor == nullptr) return std::optional<Monitor>();
  return std::optional<Monitor>(monitor_from_gdk(monitor));
}

std::optional<Monitor> monitor_of_window(GdkWindow* window) {
  GdkDisplay* display = display_or_null();
  if (display == nullptr || window == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, window);
  if (monitor == nullptr) return std::nullopt;
  return monitor_from_gdk(monitor);
}

Result<CursorPosition> cursor_position() {
  GdkDisplay* display = display_or_null();
  if (display == nullptr) return fail("no display");
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return fail("no pointer device");
  GdkScreen* screen = nullptr;
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, &screen, &x, &y);
  // The position is relative to the root window, so that window's scale converts it, not the scale
  // of the monitor under the pointer.
  const int scale = gdk_window_get_scale_factor(gdk_screen_get_root_window(
      screen != nullptr ? screen : gdk_display_get_default_screen(display)));
  return CursorPosition{static_cast<double>(x) * scale, static_cast<double>(y) * scale};
}

Result<FrameInsets> estimated_decoration_frame() {
  // A window manager answers at once; the limit only guards against one that never does.
  constexpr int answer_timeout_ms = 500;
  auto extents = x11_estimate_frame_extents(display_or_null(), answer_timeout_ms);
  // No estimate counts as success with default insets, so callers get no error when the window
  // manager stays silent.
  if (!extents) return FrameInsets{};
  // The two structs order their sides differently: extents of left 1, right 1, top 30, bottom 2
  // become 1, 30, 1, 2 here.
  return FrameInsets{extents->left, extents->top, extents->right, extents->bottom};
}

}  // namespace keymoor::platform::gtk
