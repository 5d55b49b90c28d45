#pragma once

#include "platform/shell.h"

namespace keymoor::window {

// Where a decorated window goes on a monitor, and how large its client area is.
struct Placement {
  platform::LogicalPosition position;  // of the outer frame
  platform::LogicalSize client;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// Centres a decorated window with the logical client size `client` on the monitor's work area.
// `frame` is what decorations add at the monitor's scale. Physical sizes are rounded and the
// centre offsets use integer division, so the result is what the operating system would be
// given in physical pixels, divided by the scale.
//
// A window whose frame would not fit (a 1200 x 800 page on a 1366 x 768 laptop screen) gets a
// smaller client area, as large as fits and never larger than asked, and its frame stays wholly
// inside the work area: its caption, which the user moves it by, is never above the screen.
// A window that fits keeps its size and its centred place.
Placement place_on_work_area(const platform::Monitor& monitor, platform::FrameInsets frame,
                             platform::LogicalSize client);

}  // namespace keymoor::window
