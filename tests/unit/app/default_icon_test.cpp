/*
 * Checks the pixels of the built-in window icon against a fixed description of its shape and
 * colours. The helpers read one pixel, sort it as transparent, black or red, and collect the holes
 * along one column or row; the tests combine these into checks of size, bounds, colours and the
 * placing of each hole. Coordinates start at the top left, with y growing downwards, and are
 * written for a 256 by 256 image. The tests share no state, since each fetches the icon afresh.
 */
#include "app/default_icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace keymoor::app {
namespace {

// Channel values in the byte order of the image data, so pixel() can fill the fields straight from
// four neighbouring bytes.
struct Rgba {
  std::uint8_t r, g, b, a;
};

// The byte offset is (y * width + x) * 4, so (131, 150) in a 256-wide icon starts at (38400 + 131)
// * 4 = 154124. Nothing checks the range here: callers must keep x and y inside the image.
Rgba pixel(const platform::ImageView& icon, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * icon.width + x) * 4;
  return {icon.rgba[i], icon.rgba[i + 1], icon.rgba[i + 2], icon.rgba[i + 3]};
}

// Asks for zero colour as well as zero alpha. A partly covered edge pixel therefore matches none
// of the three predicates, and sample points have to lie clear of smoothed edges.
bool transparent(Rgba p) { return p.r == 0 && p.g == 0 && p.b == 0 && p.a == 0; }
bool black(Rgba p) { return p.r == 0 && p.g == 0 && p.b == 0 && p.a == 255; }
// Allows a range of reds but no partial alpha. It cannot overlap black(), which needs r to be 0.
bool red(Rgba p) { return p.r >= 180 && p.g <= 60 && p.b <= 60 && p.a == 255; }

std::string describe(Rgba p) {
  return "rgba(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) +
         "," + std::to_string(p.a) + ")";
}

enum class Line : std::uint8_t { Column, Row };

// The runs of fully transparent pixels strictly between the first and last opaque pixel of a
// column or row, from the top or left.
struct Gap {
  // Both ends are inclusive, so a gap's width is last - first + 1 and a single pixel has first
  // equal to last.
  std::uint32_t first, last;
};
// Copies the line into a vector first, so that the scan below is the same for columns and rows.
// The length is fixed at 256, so the icon must be at least that large both ways. Gaps come back
// ordered from the top or left, which lets callers use front and back positions as places in the
// drawing.
std::vector<Gap> gaps_along(const platform::ImageView& icon, Line line_kind, std::uint32_t index) {
  std::vector<Rgba> line;
  for (std::uint32_t i = 0; i < 256; ++i) {
    line.push_back(line_kind == Line::Column ? pixel(icon, index, i) : pixel(icon, i, index));
  }
  // Trims the empty margin on both sides, so that the space around the drawing is not taken for a
  // hole. On a line without an opaque pixel begin reaches 256, end stays there, and the result is
  // empty.
  std::uint32_t begin = 0;
  while (begin < 256 && line[begin].a != 255) ++begin;
  std::uint32_t end = 256;
  while (end > begin && line[end - 1].a != 255) --end;
  std::vector<Gap> gaps;
  for (std::uint32_t i = begin; i < end; ++i) {
    // A partly covered pixel is skipped too, so it ends the current gap without being counted.
    // With pixels 12 and 13 transparent, 14 partly covered and 15 transparent, the result is {12,
    // 13} and {15, 15}.
    if (!transparent(line[i])) continue;
    if (!gaps.empty() && gaps.back().last + 1 == i) {
      gaps.back().last = i;
    } else {
      gaps.push_back({i, i});
    }
  }
  return gaps;
}

TEST(DefaultWindowIcon, IsA256SquareOfStraightRgba) {
  const platform::ImageView icon = default_window_icon();
  EXPECT_EQ(icon.width, 256U);
  EXPECT_EQ(icon.height, 256U);
  EXPECT_EQ(kDefaultIconWidth, 256U);
  EXPECT_EQ(kDefaultIconHeight, 256U);
  // 256 * 256 pixels of 4 bytes each, with no padding between rows.
  EXPECT_EQ(icon.rgba.size(), 262'144U);
  // Constant data: every call shows the same pixels.
  EXPECT_EQ(default_window_icon().rgba.data(), icon.rgba.data());
}

TEST(DefaultWindowIcon, OpaquePixelsFillExactlyTheirBox) {
  const platform::ImageView icon = default_window_icon();
  // Both readings of "opaque" (any coverage, full coverage) must reach the same bounds.
  for (std::uint8_t threshold : {std::uint8_t{1}, std::uint8_t{255}}) {
    SCOPED_TRACE("alpha >= " + std::to_string(threshold));
    // The bounds start inside out, so the first matching pixel sets all four. If nothing matches
    // they keep these values and the expectations below fail.
    std::uint32_t left = 256, right = 0, top = 256, bottom = 0;
    for (std::uint32_t y = 0; y < 256; ++y) {
      for (std::uint32_t x = 0; x < 256; ++x) {
        if (pixel(icon, x, y).a < threshold) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    // The bounds are inclusive: 59 to 202 is 144 columns, and 27 to 221 is 195 rows.
    EXPECT_EQ(left, 59U);
    EXPECT_EQ(right, 202U);
    EXPECT_EQ(top, 27U);
    EXPECT_EQ(bottom, 221U);
  }
}

TEST(DefaultWindowIcon, InvisiblePixelsCarryNoColour) {
  const platform::ImageView icon = default_window_icon();
  // Counting first gives one failure with a total instead of a message for each bad pixel.
  std::size_t coloured = 0;
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    if (icon.rgba[i + 3] == 0 && (icon.rgba[i] | icon.rgba[i + 1] | icon.rgba[i + 2]) != 0) {
      ++coloured;
    }
  }
  EXPECT_EQ(coloured, 0U);
}

TEST(DefaultWindowIcon, PartsHaveTheirColours) {
  struct Row {
    const char* part;
    std::uint32_t x, y;
    // A pointer to one of the predicates above, so each row states the kind of pixel it expects.
    bool (*expected)(Rgba);
  };
  const Row rows[] = {
      {"top left corner", 0, 0, transparent},
      {"top right corner", 255, 0, transparent},
      {"bottom left corner", 0, 255, transparent},
      {"bottom right corner", 255, 255, transparent},
      {"inside the shackle's arch", 131, 70, transparent},
      {"beside the left leg", 70, 95, transparent},
      {"shackle apex", 131, 35, red},
      {"left leg", 88, 95, red},
      {"right leg", 173, 95, red},
      {"body, left part", 80, 130, black},
      {"body, below the keyhole", 131, 205, black},
      {"body, between two slots", 186, 151, black},
      {"body, right of the slots", 199, 163, black},
      {"body, extreme left", 59, 160, black},
      {"body, extreme right", 202, 160, black},
      {"body, bottom", 131, 221, black},
      {"keyhole circle centre", 131, 150, transparent},
      {"keyhole slot centre", 131, 178, transparent},
      {"upper slot centre", 186, 140, transparent},
      {"middle slot centre", 186, 163, transparent},
      {"lower slot centre", 186, 186, transparent},
  };
  const platform::ImageView icon = default_window_icon();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.part);
    const Rgba p = pixel(icon, row.x, row.y);
    EXPECT_TRUE(row.expected(p)) << describe(p);
  }
}

TEST(DefaultWindowIcon, RedShackleStandsAboveTheBlackBody) {
  const platform::ImageView icon = default_window_icon();
  // Each start value lies at the far end from its search: max moves lowest_red down the image and
  // min moves highest_black up.
  std::uint32_t lowest_red = 0, highest_black = 256;
  for (std::uint32_t y = 0; y < 256; ++y) {
    for (std::uint32_t x = 0; x < 256; ++x) {
      const Rgba p = pixel(icon, x, y);
      if (red(p)) lowest_red = std::max(lowest_red, y);
      if (black(p)) highest_black = std::min(highest_black, y);
      // Fully opaque pixels are the shackle's red or the body's black, nothing else.
      if (p.a == 255) {
        EXPECT_TRUE(red(p) || black(p)) << x << "," << y << " " << describe(p);
      }
    }
  }
  // The colours must meet without sharing or skipping a row: red ending on row 105 and black
  // starting on row 106 would pass.
  EXPECT_EQ(lowest_red + 1, highest_black);
}

TEST(DefaultWindowIcon, BodyHasRoundedCorners) {
  const platform::ImageView icon = default_window_icon();
  // These are the corners of the body's bounding box. Columns 59 and 202 are black at row 160, so
  // an empty pixel here means that the corner is cut away.
  for (auto [x, y] :
       {std::pair{59U, 221U}, std::pair{202U, 221U}, std::pair{59U, 106U}, std::pair{202U, 106U}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_TRUE(transparent(pixel(icon, x, y))) << describe(pixel(icon, x, y));
  }
}

TEST(DefaultWindowIcon, KeyholeIsACircleOverANarrowSlot) {
  const platform::ImageView icon = default_window_icon();
  // Down the middle: the opening under the arch, then one hole in the body, the circle running
  // into the slot.
  const std::vector<Gap> down = gaps_along(icon, Line::Column, 131);
  // Must be an ASSERT, because the lines below index both gaps.
  ASSERT_EQ(down.size(), 2U);
  EXPECT_EQ(down[0].last, 105U);
  // One gap spanning both row 150 and row 178 shows that the circle and the slot are joined; a
  // bridge of pixels between them would have made a third gap.
  EXPECT_LT(down[1].first, 150U);
  EXPECT_GT(down[1].last, 178U);
  // Across: the circle is wider than the slot below it.
  const std::vector<Gap> across_circle = gaps_along(icon, Line::Row, 150);
  const std::vector<Gap> across_slot = gaps_along(icon, Line::Row, 178);
  // Row 150 may also cross one of the slots at the right, so more than one gap is allowed and the
  // leftmost is taken as the circle.
  ASSERT_GE(across_circle.size(), 1U);
  ASSERT_EQ(across_slot.size(), 1U);
  const std::uint32_t circle_width = across_circle[0].last - across_circle[0].first + 1;
  const std::uint32_t slot_width = across_slot[0].last - across_slot[0].first + 1;
  EXPECT_GE(circle_width, 2 * slot_width);
  EXPECT_LE(slot_width, 12U);
}

TEST(DefaultWindowIcon, ThreeShortSlotsAlongTheRightEdge) {
  const platform::ImageView icon = default_window_icon();
  // Down a column near the right edge: exactly three holes.
  EXPECT_EQ(gaps_along(icon, Line::Column, 186).size(), 3U);
  for (std::uint32_t y : {140U, 163U, 186U}) {
    SCOPED_TRACE(y);
    // Across each slot: the keyhole (on the upper row) and the slot, which stays inside the body
    // short of its right edge and is short compared with the body's width.
    const std::vector<Gap> across = gaps_along(icon, Line::Row, y);
    ASSERT_FALSE(across.empty());
    // Gaps run from left to right, so the last one is the slot even where the keyhole comes first.
    const Gap slot = across.back();
    EXPECT_GT(slot.first, 165U);
    EXPECT_LT(slot.last, 202U);
    // 36 pixels is a quarter of the 144-pixel width of the body.
    EXPECT_LE(slot.last - slot.first + 1, 36U);
    EXPECT_TRUE(black(pixel(icon, 202, y)));
  }
}

}  // namespace
}  // namespace keymoor::app
