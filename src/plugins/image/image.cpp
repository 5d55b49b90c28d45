#include "plugins/image/image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

#include "bridge/dispatch/arguments.h"

namespace keymoor::plugins {

std::size_t image_charge(std::size_t pixel_bytes) {
  return std::max(pixel_bytes, kImageBytesAtLeast);
}

Result<std::shared_ptr<const Image>> Image::create(std::vector<std::uint8_t> rgba,
                                                   std::uint32_t width, std::uint32_t height,
                                                   support::Quota& image_data) {
  // width × height × 4 in 64 bits cannot overflow from two 32-bit factors and a 4 once the
  // pixel count is checked against what a vector can hold.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  const std::uint64_t needed = pixels <= std::numeric_limits<std::uint64_t>::max() / 4
                                   ? pixels * 4
                                   : std::numeric_limits<std::uint64_t>::max();
  if (needed != rgba.size()) {
    return fail("invalid RGBA image: " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels need " + std::to_string(needed) + " bytes, but " +
                std::to_string(rgba.size()) + " were given");
  }
  Result<support::QuotaShare> charge = image_data.take(image_charge(rgba.size()));
  if (!charge) return std::unexpected(charge.error());
  return std::make_shared<const Image>(std::move(rgba), width, height, std::move(*charge));
}

std::optional<std::vector<std::uint8_t>> byte_array(const nlohmann::json& value,
                                                    std::string* error) {
  if (!value.is_array()) {
    if (error != nullptr) *error = "invalid type: expected a sequence of byte values";
    return std::nullopt;
  }
  // The elements are walked as the vector they are, not through the library's iterator, which
  // decides on every step what kind of value it walks.
  const auto& elements = value.get_ref<const nlohmann::json::array_t&>();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(elements.size());
  for (const nlohmann::json& element : elements) {
    const auto* unsigned_number = element.get_ptr<const nlohmann::json::number_unsigned_t*>();
    const auto* signed_number = element.get_ptr<const nlohmann::json::number_integer_t*>();
    if (unsigned_number != nullptr && *unsigned_number <= 255) {
      bytes.push_back(static_cast<std::uint8_t>(*unsigned_number));
    } else if (signed_number != nullptr && *signed_number >= 0 && *signed_number <= 255) {
      bytes.push_back(static_cast<std::uint8_t>(*signed_number));
    } else {
      if (error != nullptr) {
        *error = "invalid value: " + element.dump() + ", expected a byte value from 0 to 255";
      }
      return std::nullopt;
    }
  }
  return bytes;
}

namespace {

// Parsed page input holds non-negative integers as unsigned numbers; values built in the core
// may hold them as signed ones.
std::optional<std::uint32_t> u32(const nlohmann::json& value) {
  if (const auto* number = value.get_ptr<const nlohmann::json::number_unsigned_t*>()) {
    // in_range compares by value across signedness, so -1 or 2^32 is refused where a bare cast
    // would wrap it.
    if (std::in_range<std::uint32_t>(*number)) return static_cast<std::uint32_t>(*number);
  }
  if (const auto* number = value.get_ptr<const nlohmann::json::number_integer_t*>()) {
    if (std::in_range<std::uint32_t>(*number)) return static_cast<std::uint32_t>(*number);
  }
  return std::nullopt;
}

}  // namespace

Result<std::shared_ptr<const Image>> image_from_argument(const nlohmann::json& value,
                                                         const app::ResourceTable& table,
                                                         std::string_view key,
                                                         std::string_view command) {
  if (value.is_string()) return fail("expected RGBA image data, found a file path");
  if (value.is_array() && byte_array(value)) return fail("expected RGBA image data, found raw bytes");
  if (std::optional<std::uint32_t> id = u32(value)) {
    Result<std::shared_ptr<Image>> image = table.get_as<Image>(*id);
    if (!image) return std::unexpected(image.error());
    return std::shared_ptr<const Image>(std::move(*image));
  }
  if (value.is_object()) {
    auto rgba = value.find("rgba");
    auto width = value.find("width");
    auto height = value.find("height");
    if (rgba != value.end() && width != value.end() && height != value.end()) {
      std::optional<std::vector<std::uint8_t>> bytes = byte_array(*rgba);
      std::optional<std::uint32_t> w = u32(*width);
      std::optional<std::uint32_t> h = u32(*height);
      if (bytes && w && h) {
        return Image::create(std::move(*bytes), *w, *h, *table.limits().image_bytes);
      }
    }
  }
  return fail(bridge::argument_error(
      key, command,
      "data did not match any variant of untagged enum " + std::string(kImageArgumentType)));
}

std::string rgba_json_text(const std::vector<std::uint8_t>& rgba) {
  // An image's pixels run to millions of values: each is copied from a table of the 256
  // decimal forms into a buffer sized for the longest text, which is then cut to length.
  struct Decimal {
    char digits[3];
    std::uint8_t length;
  };
  static constexpr auto decimals = [] {
    std::array<Decimal, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
      Decimal& d = table[value];
      if (value >= 100) d.digits[d.length++] = static_cast<char>('0' + value / 100);
      if (value >= 10) d.digits[d.length++] = static_cast<char>('0' + value / 10 % 10);
      d.digits[d.length++] = static_cast<char>('0' + value % 10);
    }
    return table;
  }();
  std::string text(rgba.size() * 4 + 2, '\0');
  char* out = text.data();
  *out++ = '[';
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    if (i != 0) *out++ = ',';
    const Decimal& d = decimals[rgba[i]];
    std::memcpy(out, d.digits, 3);  // the table's entries are 3 bytes; only `length` count
    out += d.length;
  }
  *out++ = ']';
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

}  // namespace keymoor::plugins
