/*
 * Builds a PNG file in memory from raw RGBA pixels, without a compression library. encode_png puts
 * a filter byte before each row, zlib_stored wraps the rows in stored deflate blocks, and
 * put_chunk frames the result between the header and end chunks. Two checksums take part: a CRC-32
 * closes each chunk, while an Adler-32 closes the zlib stream inside the image data chunk.
 */
#include "png_image.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <string_view>

namespace keymoor::tools {
namespace {

// Entry n is the remainder of byte n after eight steps with the bit-reversed CRC-32 polynomial, so
// crc32 needs one lookup per byte instead of eight shifts.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = make_crc_table();

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t byte : bytes) c = kCrcTable[(c ^ byte) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
  constexpr std::uint32_t kModulus = 65521;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::uint8_t byte : bytes) {
    // Reducing at each byte keeps both sums below 65521, so each fits its 16 bits of the result.
    a = (a + byte) % kModulus;
    b = (b + a) % kModulus;
  }
  return b << 16 | a;
}

void put_u32_big_endian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type,
               std::span<const std::uint8_t> data) {
  put_u32_big_endian(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers the type and the data, but not the length just written.
  const std::size_t checked_from = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  put_u32_big_endian(out, crc32(std::span(out).subspan(checked_from)));
}

// A zlib stream of stored deflate blocks; a stored block holds at most 65535 bytes.
std::vector<std::uint8_t> zlib_stored(std::span<const std::uint8_t> data) {
  constexpr std::size_t kMaxBlock = 65535;
  std::vector<std::uint8_t> out{0x78, 0x01};  // deflate, 32 KiB window, no dictionary
  std::size_t offset = 0;
  // The body runs at least once, so empty data still gets a final block. 70000 bytes become blocks
  // of 65535 and 4465, the second marked as last.
  do {
    const std::size_t size = std::min(kMaxBlock, data.size() - offset);
    const bool last = offset + size == data.size();
    out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00
    const auto length = static_cast<std::uint16_t>(size);
    const auto complement = static_cast<std::uint16_t>(~length);
    // Deflate stores the length and its complement low byte first, unlike PNG's own numbers.
    out.insert(out.end(),
               {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                static_cast<std::uint8_t>(complement), static_cast<std::uint8_t>(complement >> 8)});
    out.insert(out.end(), data.begin() + offset, data.begin() + offset + size);
    offset += size;
  } while (offset < data.size());
  put_u32_big_endian(out, adler32(data));
  return out;
}

}  // namespace

std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                     std::uint32_t height) {
  const std::size_t row_bytes = std::size_t{width} * 4;
  assert(rgba.size() == row_bytes * height);

  // Every row starts with its filter type; 0 leaves the row as it is.
  std::vector<std::uint8_t> rows;
  rows.reserve((row_bytes + 1) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    rows.push_back(0);
    const auto row = rgba.subspan(y * row_bytes, row_bytes);
    rows.insert(rows.end(), row.begin(), row.end());
  }

  std::vector<std::uint8_t> header;
  put_u32_big_endian(header, width);
  put_u32_big_endian(header, height);
  // 8 bits per channel, colour type 6 (RGBA), deflate, adaptive filtering, no interlacing.
  header.insert(header.end(), {8, 6, 0, 0, 0});

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", zlib_stored(rows));
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace keymoor::tools
