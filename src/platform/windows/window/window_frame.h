#pragma once

#include <windows.h>

#include "platform/shell.h"

namespace keymoor::platform::windows {

// The frame that a top-level window of `style` without a menu bar has around its client area
// at `dpi`, as the system lays it out.
Result<FrameInsets> frame_insets(DWORD style, UINT dpi);

}  // namespace keymoor::platform::windows
