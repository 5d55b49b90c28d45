#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/shell.h"

namespace keymoor::platform::windows {

// A 32-bit icon with alpha made from straight RGBA pixels; nullptr when the pixels cannot
// become one. The caller destroys it with DestroyIcon.
HICON create_icon(const ImageView& image);

// Like create_icon, but an image larger than side x side is first shrunk to fit that square
// with a box filter: the system's own scaling of an icon is a plain stretch, which turns a
// large picture into noise at the notification area's size.
HICON create_fitted_icon(const ImageView& image, std::uint32_t side);

// A 32-bit premultiplied bitmap for a menu item, scaled to the system's small-icon size;
// nullptr on failure. The caller deletes it with DeleteObject.
HBITMAP create_menu_bitmap(const ImageView& image);

}  // namespace keymoor::platform::windows
