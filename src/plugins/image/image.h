#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/resource_table.h"
#include "platform/shell.h"
#include "support/error.h"
#include "support/quota.h"

// Images that pages create and hand to menus and tray icons: straight RGBA pixels, four bytes
// per pixel, rows from the top. The system decodes no image files and no encoded image data.
namespace keymoor::plugins {

// What an image made from page data counts against its web view's image data: its pixel bytes,
// and never less than kImageBytesAtLeast, the share of what holding any image costs besides, so
// that a million one-pixel images cannot pass for four megabytes.
inline constexpr std::size_t kImageBytesAtLeast = 1024;
std::size_t image_charge(std::size_t pixel_bytes);

class Image final : public app::Resource {
 public:
  // Fails unless `rgba` holds exactly width × height × 4 bytes, and with the limit's refusal
  // when `image_data` has no room for it; the image holds its charge while it lives.
  static Result<std::shared_ptr<const Image>> create(std::vector<std::uint8_t> rgba,
                                                     std::uint32_t width, std::uint32_t height,
                                                     support::Quota& image_data);

  const std::vector<std::uint8_t>& rgba() const { return rgba_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // Valid while this image lives.
  platform::ImageView view() const { return {rgba_, width_, height_}; }

  Image(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
        support::QuotaShare charge = {})
      : rgba_(std::move(rgba)), width_(width), height_(height), charge_(std::move(charge)) {}

 private:
  std::vector<std::uint8_t> rgba_;
  std::uint32_t width_;
  std::uint32_t height_;
  support::QuotaShare charge_;
};

// The name the no-variant description ends with.
inline constexpr std::string_view kImageArgumentType = "ImageArgument";

// Reads a JSON array of byte values (integers from 0 to 255); the error is the inner text of
// the argument error.
std::optional<std::vector<std::uint8_t>> byte_array(const nlohmann::json& value,
                                                    std::string* error = nullptr);

// An image argument, in one of its four forms tried in order: a string (a file path), an array
// of byte values (encoded image data), a number (the id of an image in `table`), or an object
// with `rgba`, `width` and `height`. The first two are refused ("expected RGBA image data,
// found a file path" / "… raw bytes"); a value of no form is the argument error of `key` for
// `command` with the no-variant description. A new image is charged to the table's limits.
Result<std::shared_ptr<const Image>> image_from_argument(const nlohmann::json& value,
                                                         const app::ResourceTable& table,
                                                         std::string_view key,
                                                         std::string_view command);

// The image's pixels as a JSON array of numbers, written directly (images run to megabytes).
std::string rgba_json_text(const std::vector<std::uint8_t>& rgba);

}  // namespace keymoor::plugins
