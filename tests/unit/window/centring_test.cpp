/*
 * Checks where place_on_work_area puts a window of 1200 x 800 logical units for various scales,
 * work areas and frames. Both tests are tables whose rows go through check, which compares the
 * result with the expected placement and then converts it back to physical pixels to see that the
 * frame stays inside the work area. The first table holds windows that fit, the second windows
 * that must shrink.
 */
#include "window/centring.h"

#include <gtest/gtest.h>

namespace keymoor::window {
namespace {

// The work area and the frame are in physical pixels, the expected placement in logical units: at
// 144 DPI the scale is 1.5, so 368 pixels are written as 368 / 1.5.
struct PlacementCase {
  const char* name;
  double dpi;
  platform::PhysicalRect work_area;
  platform::FrameInsets frame;
  Placement expected;
};

void check(const PlacementCase& c) {
  SCOPED_TRACE(c.name);
  const platform::Monitor monitor{.name = "m", .bounds = c.work_area, .work_area = c.work_area,
                                  .scale_factor = c.dpi / 96.0};
  const Placement placed = place_on_work_area(monitor, c.frame, {1200, 800});
  EXPECT_DOUBLE_EQ(placed.position.x, c.expected.position.x);
  EXPECT_DOUBLE_EQ(placed.position.y, c.expected.position.y);
  EXPECT_DOUBLE_EQ(placed.client.width, c.expected.client.width);
  EXPECT_DOUBLE_EQ(placed.client.height, c.expected.client.height);
  // Wherever it goes, the whole frame is inside the work area.
  const double scale = c.dpi / 96.0;
  const platform::PhysicalRect& area = c.work_area;
  EXPECT_GE(placed.position.x * scale, area.position.x);
  EXPECT_GE(placed.position.y * scale, area.position.y);
  // A shrunk window ends exactly on the edge, as with 980 + 40 = 1020, and dividing by the scale
  // and multiplying back can overshoot by a rounding error, hence the 1e-9.
  EXPECT_LE(placed.position.x * scale + placed.client.width * scale + c.frame.left + c.frame.right,
            area.position.x + area.size.width + 1e-9);
  EXPECT_LE(placed.position.y * scale + placed.client.height * scale + c.frame.top +
                c.frame.bottom,
            area.position.y + area.size.height + 1e-9);
}

TEST(Placement, AWindowThatFitsKeepsItsSizeAndIsCentred) {
  // Offsets are cut to whole pixels before scaling. In the first row the outer size is 1216 x 839,
  // so y is (1040 - 839) / 2 = 100.5, taken as 100.
  const PlacementCase cases[] = {
      {"96 DPI", 96, {{0, 0}, {1920, 1040}}, {8, 31, 8, 8}, {{352, 100}, {1200, 800}}},
      // 1800 x 1200 client + frame = 1824 x 1258; (2560-1824)/2 = 368, (1400-1258)/2 = 71.
      {"144 DPI", 144, {{0, 0}, {2560, 1400}}, {12, 46, 12, 12},
       {{368 / 1.5, 71 / 1.5}, {1200, 800}}},
      {"work area below a top panel on a second monitor", 96, {{1920, 40}, {1920, 1040}},
       {8, 31, 8, 8}, {{2272, 140}, {1200, 800}}},
      {"120 DPI rounds the client size", 120, {{0, 0}, {1601, 1101}}, {0, 0, 0, 0},
       {{40, 40}, {1200, 800}}},
      // 1208 x 827; (2560-1208)/2 = 676, (1400-827)/2 = 286.
      {"2560 x 1440 at 100 %", 96, {{0, 0}, {2560, 1400}}, {4, 23, 4, 4},
       {{676, 286}, {1200, 800}}},
      // 2400 x 1600 + frame = 2416 x 1654; (3840-2416)/2 = 712, (2080-1654)/2 = 213.
      {"3840 x 2160 at 200 %", 192, {{0, 0}, {3840, 2080}}, {8, 46, 8, 8},
       {{356, 106.5}, {1200, 800}}},
  };
  for (const PlacementCase& c : cases) check(c);
}

TEST(Placement, AWindowTooLargeForTheWorkAreaShrinksToFitAndStaysOnIt) {
  // Each axis is handled by itself. In the first row the height becomes 728 - 27 = 701 with y at
  // the top of the work area, while the width still fits and is centred: (1366 - 1208) / 2 = 79.
  const PlacementCase cases[] = {
      // The frame as measured at 100 %: 1208 x 827 outside for 1200 x 800 inside.
      {"1366 x 768 at 100 %, taskbar below", 96, {{0, 0}, {1366, 728}}, {4, 23, 4, 4},
       {{79, 0}, {1200, 701}}},
      // 1800 x 1200 + 12 x 40 of frame; 1020 - 40 = 980 pixels of client height.
      {"1920 x 1080 at 150 %", 144, {{0, 0}, {1920, 1020}}, {6, 34, 6, 6},
       {{54 / 1.5, 0}, {1200, 980 / 1.5}}},
      {"1280 x 800 at 100 %", 96, {{0, 0}, {1280, 760}}, {4, 23, 4, 4}, {{36, 0}, {1200, 733}}},
      {"taskbar at the left", 96, {{60, 0}, {1306, 768}}, {4, 23, 4, 4}, {{109, 0}, {1200, 741}}},
      {"taskbar at the top", 96, {{0, 40}, {1366, 728}}, {4, 23, 4, 4}, {{79, 40}, {1200, 701}}},
      {"too narrow as well", 96, {{0, 0}, {1024, 560}}, {4, 23, 4, 4}, {{0, 0}, {1016, 533}}},
      {"odd sizes, no frame", 96, {{0, 0}, {1365, 767}}, {0, 0, 0, 0}, {{82, 0}, {1200, 767}}},
  };
  for (const PlacementCase& c : cases) check(c);
}

}  // namespace
}  // namespace keymoor::window
