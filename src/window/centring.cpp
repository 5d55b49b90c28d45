/*
 * Computes in physical pixels: the client size is scaled and rounded, the frame added, the space
 * left in the work area halved, and the result divided back to logical units.
 */
#include "window/centring.h"

#include <cmath>
#include <cstdint>

namespace keymoor::window {

platform::LogicalPosition centre_on_work_area(const platform::Monitor& monitor,
                                              platform::FrameInsets frame,
                                              platform::LogicalSize client) {
  const double scale = monitor.scale_factor;
  const auto client_width = static_cast<std::int64_t>(std::lround(client.width * scale));
  const auto client_height = static_cast<std::int64_t>(std::lround(client.height * scale));
  const std::int64_t outer_width = client_width + frame.left + frame.right;
  const std::int64_t outer_height = client_height + frame.top + frame.bottom;
  const platform::PhysicalRect& area = monitor.work_area;
  // Width 1920 at x 0, scale 1.5, client 1200 and no side frame: outer 1800, x 60, logical 40.
  // Signed arithmetic lets a window wider than the area get a negative offset.
  const std::int64_t x = (static_cast<std::int64_t>(area.size.width) - outer_width) / 2 +
                         area.position.x;
  const std::int64_t y = (static_cast<std::int64_t>(area.size.height) - outer_height) / 2 +
                         area.position.y;
  return {static_cast<double>(x) / scale, static_cast<double>(y) / scale};
}

}  // namespace keymoor::window
