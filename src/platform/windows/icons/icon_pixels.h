#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/shell.h"

// The pixel arithmetic behind icons and menu bitmaps, kept apart from the GDI calls that hand
// the results to the system. Every output is 32 bits per pixel in GDI's byte order (blue,
// green, red, alpha), rows top to bottom, ready for a top-down DIB section.
namespace keymoor::platform::windows {

// The view's pixels as straight BGRA; nullopt when a side is 0 or too large for a bitmap, or
// when the span holds fewer than width * height * 4 bytes. Extra bytes are ignored.
std::optional<std::vector<std::uint8_t>> straight_bgra(const ImageView& image);

// The monochrome mask of an icon, one bit per pixel, rows padded to 16 bits: set where a pixel
// is fully transparent. Expects a view that straight_bgra accepts.
std::vector<std::uint8_t> icon_mask(const ImageView& image);

// The image fitted into a side x side square (aspect kept, centred, transparent around it) with
// a box filter, premultiplied by alpha; nullopt when straight_bgra refuses the view or side is 0.
std::optional<std::vector<std::uint8_t>> premultiplied_square(const ImageView& image,
                                                              std::uint32_t side);

// Undoes the premultiplication in place, for icons, which take straight alpha.
void unpremultiply(std::vector<std::uint8_t>& bgra);

}  // namespace keymoor::platform::windows
