#include "window/centring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace keymoor::window {
namespace {

struct Span {
  std::int64_t start;
  std::int64_t client;
};

// One axis: the client's extent, cut to what the area leaves beside the frame, and the outer
// frame's start, centred and kept inside the area.
Span fit(std::int64_t wanted_client, std::int64_t frame, std::int64_t area_start,
         std::int64_t area_extent) {
  const std::int64_t room = std::max<std::int64_t>(area_extent - frame, 1);
  const std::int64_t client = std::min(wanted_client, room);
  const std::int64_t start = (area_extent - (client + frame)) / 2 + area_start;
  return {std::max(start, area_start), client};
}

}  // namespace

Placement place_on_work_area(const platform::Monitor& monitor, platform::FrameInsets frame,
                             platform::LogicalSize client) {
  const double scale = monitor.scale_factor;
  const platform::PhysicalRect& area = monitor.work_area;
  const Span x = fit(std::lround(client.width * scale), frame.left + frame.right,
                     area.position.x, area.size.width);
  const Span y = fit(std::lround(client.height * scale), frame.top + frame.bottom,
                     area.position.y, area.size.height);
  // A client area that fits is given back as it was asked for, not as rounded and divided.
  const double width = x.client == std::lround(client.width * scale)
                           ? client.width
                           : static_cast<double>(x.client) / scale;
  const double height = y.client == std::lround(client.height * scale)
                            ? client.height
                            : static_cast<double>(y.client) / scale;
  return {{static_cast<double>(x.start) / scale, static_cast<double>(y.start) / scale},
          {width, height}};
}

}  // namespace keymoor::window
