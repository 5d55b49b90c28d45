#include "platform/windows/icons/icon.h"

#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/windows/icons/icon_pixels.h"

namespace keymoor::platform::windows {
namespace {

struct GdiObjectDeleter {
  void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using OwnedBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;

// A top-down 32-bit DIB section holding `bgra`. Unlike a device-dependent bitmap it keeps the
// alpha byte, which both icons and menu items draw with.
OwnedBitmap dib_section(std::uint32_t width, std::uint32_t height,
                        const std::vector<std::uint8_t>& bgra) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  OwnedBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) return nullptr;
  std::memcpy(bits, bgra.data(), bgra.size());
  return bitmap;
}

HICON icon_from(const ImageView& image, const std::vector<std::uint8_t>& bgra) {
  const OwnedBitmap color = dib_section(image.width, image.height, bgra);
  if (!color) return nullptr;
  const std::vector<std::uint8_t> mask_bits = icon_mask(image);
  const OwnedBitmap mask(CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height),
                                      1, 1, mask_bits.data()));
  if (!mask) return nullptr;
  ICONINFO parts{};
  parts.fIcon = TRUE;
  parts.hbmMask = mask.get();
  parts.hbmColor = color.get();
  // The icon gets copies of both bitmaps; ours go when this returns.
  return CreateIconIndirect(&parts);
}

}  // namespace

HICON create_icon(const ImageView& image) {
  const std::optional<std::vector<std::uint8_t>> bgra = straight_bgra(image);
  if (!bgra) return nullptr;
  return icon_from(image, *bgra);
}

HICON create_fitted_icon(const ImageView& image, std::uint32_t side) {
  if (side == 0 || (image.width <= side && image.height <= side)) return create_icon(image);
  std::optional<std::vector<std::uint8_t>> bgra = premultiplied_square(image, side);
  if (!bgra) return nullptr;
  unpremultiply(*bgra);
  // The mask is worked out from the square's own alpha, so it goes back to RGBA order.
  std::vector<std::uint8_t> rgba = *bgra;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  return icon_from(ImageView{rgba, side, side}, *bgra);
}

HBITMAP create_menu_bitmap(const ImageView& image) {
  const int side = GetSystemMetrics(SM_CXSMICON);
  if (side <= 0) return nullptr;
  const auto square = static_cast<std::uint32_t>(side);
  const std::optional<std::vector<std::uint8_t>> bgra = premultiplied_square(image, square);
  if (!bgra) return nullptr;
  return dib_section(square, square, *bgra).release();
}

}  // namespace keymoor::platform::windows
