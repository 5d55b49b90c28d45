/*
 * Checks that a block of four-byte pixels matches its stated size, then copies it into a pixbuf
 * with its own memory.
 */
#include "platform/linux/icons/pixbuf.h"

#include <cstddef>
#include <cstring>
#include <limits>

namespace keymoor::platform::gtk {

GdkPixbuf* pixbuf_from_image(const ImageView& image) {
  // Keeps width × 4, the bytes in a row, within int, the type GDK uses for sizes and strides.
  constexpr auto max_side = static_cast<std::uint32_t>(std::numeric_limits<int>::max() / 4);
  if (image.width == 0 || image.height == 0 || image.width > max_side || image.height > max_side) {
    return nullptr;
  }
  const std::size_t row_bytes = std::size_t{image.width} * 4;
  // Dividing avoids a product that could overflow: for 2 × 3 pixels a row is 8 bytes, so 24 bytes
  // pass and 25 leave a remainder.
  if (image.rgba.size() / row_bytes != image.height || image.rgba.size() % row_bytes != 0) {
    return nullptr;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                     static_cast<int>(image.height));
  if (pixbuf == nullptr) return nullptr;
  // Rows of a pixbuf may be padded, so they are copied one by one.
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (std::size_t row = 0; row < image.height; ++row) {
    std::memcpy(pixels + row * stride, image.rgba.data() + row * row_bytes, row_bytes);
  }
  return pixbuf;
}

}  // namespace keymoor::platform::gtk
