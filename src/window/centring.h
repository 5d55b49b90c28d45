#pragma once

#include "platform/shell.h"

namespace keymoor::window {

// The logical position that centres a decorated window with the given logical client size on
// the monitor's work area. `frame` is what decorations add at the monitor's scale. Physical
// sizes are rounded and the centre offsets use integer division, so the result is the same
// position the operating system would be given in physical pixels, divided by the scale.
platform::LogicalPosition centre_on_work_area(const platform::Monitor& monitor,
                                              platform::FrameInsets frame,
                                              platform::LogicalSize client);

}  // namespace keymoor::window
