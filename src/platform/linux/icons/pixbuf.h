#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/shell.h"

namespace keymoor::platform::gtk {

// A new pixbuf holding a copy of the pixels, or null when they do not describe an image
// (no pixels, or fewer or more bytes than width × height × 4). The caller owns the result.
GdkPixbuf* pixbuf_from_image(const ImageView& image);

}  // namespace keymoor::platform::gtk
