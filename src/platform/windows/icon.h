#pragma once

#include <windows.h>

#include "platform/shell.h"

namespace keymoor::platform::windows {

// A 32-bit icon with alpha made from straight RGBA pixels; nullptr when the pixels cannot
// become one. The caller destroys it with DestroyIcon.
HICON create_icon(const ImageView& image);

// A 32-bit premultiplied bitmap for a menu item, scaled to the system's small-icon size;
// nullptr on failure. The caller deletes it with DeleteObject.
HBITMAP create_menu_bitmap(const ImageView& image);

}  // namespace keymoor::platform::windows
