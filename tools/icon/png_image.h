#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace keymoor::tools {

// A complete PNG file holding `rgba` (straight-alpha RGBA rows from the top, 8 bits per
// channel) unchanged. The image data is stored, not compressed: the build's image tools
// recompress it, and a stored stream leaves no doubt that every pixel survives exactly.
// `rgba` must hold width * height * 4 bytes.
std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                     std::uint32_t height);

}  // namespace keymoor::tools
