#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/shell.h"

namespace keymoor::app {

inline constexpr std::uint32_t kDefaultIconWidth = 256;
inline constexpr std::uint32_t kDefaultIconHeight = 256;
inline constexpr std::size_t kDefaultIconBytes =
    std::size_t{kDefaultIconWidth} * kDefaultIconHeight * 4;

// The default window icon: a padlock (red shackle, black body with a keyhole and three slots
// cut out) on a fully transparent background, as straight-alpha RGBA rows from the top. The
// pixels are constant data of the program, so the view stays valid for the whole process.
platform::ImageView default_window_icon();

}  // namespace keymoor::app
