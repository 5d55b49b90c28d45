#include "platform/windows/icons/icon_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace keymoor::platform::windows {
namespace {

// Bitmap headers take sides as signed 32-bit numbers, and a top-down DIB a negative height.
constexpr std::uint32_t kMaxSide = std::numeric_limits<std::int32_t>::max() / 4;

bool acceptable(const ImageView& image) {
  if (image.width == 0 || image.height == 0) return false;
  if (image.width > kMaxSide || image.height > kMaxSide) return false;
  const std::uint64_t needed = std::uint64_t{image.width} * image.height * 4;
  return needed <= image.rgba.size();
}

// Which source pixels cover one destination pixel along an axis, and by how much.
struct Tap {
  std::uint32_t source = 0;
  double weight = 0;
};

// For each of `to` destination pixels, the source pixels of [0, from) under it. A box filter:
// each source pixel counts with the length it shares with the destination pixel, which
// averages when shrinking and, when growing, blends only where two source pixels meet.
std::vector<std::vector<Tap>> box_taps(std::uint32_t from, std::uint32_t to) {
  std::vector<std::vector<Tap>> taps(to);
  const double step = static_cast<double>(from) / to;
  for (std::uint32_t out = 0; out < to; ++out) {
    const double begin = out * step;
    const double end = (out + 1) * step;
    const auto first = static_cast<std::uint32_t>(std::floor(begin));
    const auto last = std::min(from, static_cast<std::uint32_t>(std::ceil(end)));
    for (std::uint32_t source = first; source < last; ++source) {
      const double covered =
          std::min(end, source + 1.0) - std::max(begin, static_cast<double>(source));
      if (covered > 0) taps[out].push_back({source, covered});
    }
  }
  return taps;
}

std::uint8_t to_byte(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> straight_bgra(const ImageView& image) {
  if (!acceptable(image)) return std::nullopt;
  const std::size_t count = std::size_t{image.width} * image.height;
  std::vector<std::uint8_t> bgra(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* in = image.rgba.data() + i * 4;
    std::uint8_t* out = bgra.data() + i * 4;
    // A pixel nobody sees keeps no colour: where an icon is drawn through its mask rather
    // than its alpha, the colour of a masked-out pixel would still be mixed into the screen.
    if (in[3] == 0) continue;
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = in[3];
  }
  return bgra;
}

std::vector<std::uint8_t> icon_mask(const ImageView& image) {
  const std::size_t stride = (std::size_t{image.width} + 15) / 16 * 2;
  std::vector<std::uint8_t> mask(stride * image.height);
  for (std::size_t y = 0; y < image.height; ++y) {
    for (std::size_t x = 0; x < image.width; ++x) {
      if (image.rgba[(y * image.width + x) * 4 + 3] != 0) continue;
      mask[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
  }
  return mask;
}

std::optional<std::vector<std::uint8_t>> premultiplied_square(const ImageView& image,
                                                              std::uint32_t side) {
  if (side == 0 || side > kMaxSide || !acceptable(image)) return std::nullopt;
  const double fit =
      std::min(static_cast<double>(side) / image.width, static_cast<double>(side) / image.height);
  const auto fitted = [&](std::uint32_t length) {
    return std::clamp(static_cast<std::uint32_t>(std::lround(length * fit)), 1u, side);
  };
  const std::uint32_t width = fitted(image.width);
  const std::uint32_t height = fitted(image.height);
  const std::uint32_t left = (side - width) / 2;
  const std::uint32_t top = (side - height) / 2;
  const std::vector<std::vector<Tap>> columns = box_taps(image.width, width);
  const std::vector<std::vector<Tap>> rows = box_taps(image.height, height);

  std::vector<std::uint8_t> out(std::size_t{side} * side * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      double red = 0, green = 0, blue = 0, alpha = 0, total = 0;
      for (const Tap& row : rows[y]) {
        for (const Tap& column : columns[x]) {
          const std::uint8_t* in =
              image.rgba.data() + (std::size_t{row.source} * image.width + column.source) * 4;
          const double weight = row.weight * column.weight;
          // Averaged premultiplied, so that the colour of transparent pixels does not bleed.
          const double coverage = in[3] / 255.0 * weight;
          red += in[0] * coverage;
          green += in[1] * coverage;
          blue += in[2] * coverage;
          alpha += in[3] * weight;
          total += weight;
        }
      }
      if (total <= 0) continue;
      std::uint8_t* pixel = out.data() + ((std::size_t{top} + y) * side + left + x) * 4;
      pixel[0] = to_byte(blue / total);
      pixel[1] = to_byte(green / total);
      pixel[2] = to_byte(red / total);
      pixel[3] = to_byte(alpha / total);
    }
  }
  return out;
}

void unpremultiply(std::vector<std::uint8_t>& bgra) {
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
    const std::uint8_t alpha = bgra[i + 3];
    for (std::size_t channel = 0; channel < 3; ++channel) {
      bgra[i + channel] = alpha == 0 ? std::uint8_t{0} : to_byte(bgra[i + channel] * 255.0 / alpha);
    }
  }
}

}  // namespace keymoor::platform::windows
