/*
 * Checks centre_on_work_area against a table of monitors. The logical client size is scaled to
 * physical pixels, the frame is added, the sum is centred in the work area, and the position is
 * divided by the scale to become logical again.
 */
#include "window/centring.h"

#include <gtest/gtest.h>

namespace keymoor::window {
namespace {

TEST(Centring, CentresTheOuterFrameOnTheWorkArea) {
  struct Case {
    const char* name;
    double dpi;
    platform::PhysicalRect work_area;
    platform::FrameInsets frame;
    platform::LogicalPosition expected;
  };
  // First row: 1200 + 8 + 8 = 1216 and (1920 - 1216) / 2 = 352; 800 + 31 + 8 = 839 and (1040 -
  // 839) / 2 = 100.5, cut to 100.
  const Case cases[] = {
      {"96 DPI", 96, {{0, 0}, {1920, 1040}}, {8, 31, 8, 8}, {352, 100}},
      // 1800 x 1200 client + frame = 1824 x 1258; (2560-1824)/2 = 368, (1400-1258)/2 = 71.
      {"144 DPI", 144, {{0, 0}, {2560, 1400}}, {12, 46, 12, 12}, {368 / 1.5, 71 / 1.5}},
      {"work area below a top panel on a second monitor", 96, {{1920, 40}, {1920, 1040}},
       {8, 31, 8, 8}, {2272, 140}},
      // Odd differences are truncated, also when the window is larger than the work area.
      {"odd sizes", 96, {{0, 0}, {1365, 767}}, {0, 0, 0, 0}, {82, -16}},
      {"120 DPI rounds the client size", 120, {{0, 0}, {1601, 1101}}, {0, 0, 0, 0}, {40, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Monitor monitor{.name = "m", .bounds = c.work_area, .work_area = c.work_area,
                              .scale_factor = c.dpi / 96.0};
    platform::LogicalPosition p = centre_on_work_area(monitor, c.frame, {1200, 800});
    EXPECT_DOUBLE_EQ(p.x, c.expected.x);
    EXPECT_DOUBLE_EQ(p.y, c.expected.y);
  }
}

}  // namespace
}  // namespace keymoor::window
