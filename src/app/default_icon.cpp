#include "app/default_icon.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

// The padlock is drawn by the compiler: the shapes below are described by signed distance
// functions (negative inside, in pixels), and each pixel's coverage is taken from the distance
// at its centre, which gives anti-aliased edges without supersampling. The finished table is
// constant data in the executable; nothing is drawn at run time.

namespace keymoor::app {
namespace {

struct Point {
  double x;
  double y;
};

// Newton's method from above: every step stays above the root and shrinks towards it, so
// stopping when a step no longer shrinks gives the correctly rounded result or one ulp above.
constexpr double square_root(double value) {
  if (value <= 0) return 0;
  constexpr double kStart = 64;  // one Newton step from here lands above the root
  double root = 0.5 * (kStart + value / kStart);
  while (true) {
    const double next = 0.5 * (root + value / root);
    if (next >= root) return root;
    root = next;
  }
}

constexpr double length(double x, double y) { return square_root(x * x + y * y); }

constexpr double absolute(double value) { return value < 0 ? -value : value; }

// A rectangle centred on `centre` with the given half extents and rounded corners of `radius`.
constexpr double rounded_box(Point p, Point centre, Point half, double radius) {
  const double qx = absolute(p.x - centre.x) - half.x + radius;
  const double qy = absolute(p.y - centre.y) - half.y + radius;
  const double outside = qx > 0 && qy > 0 ? length(qx, qy) : std::max({qx, qy, 0.0});
  const double inside = std::min(std::max(qx, qy), 0.0);
  return outside + inside - radius;
}

constexpr double circle(Point p, Point centre, double radius) {
  return length(p.x - centre.x, p.y - centre.y) - radius;
}

// ---------------------------------------------------------------------------------------------
// The artwork. Opaque pixels fill exactly columns 59 to 202 and rows 27 to 221; straight edges
// sit on pixel boundaries so that the outermost columns and rows are fully covered.

constexpr double kLeft = 59;
constexpr double kRight = 203;  // exclusive
constexpr double kTop = 27;
constexpr double kBottom = 222;  // exclusive
constexpr double kCentreX = (kLeft + kRight) / 2;

// Shackle: a U of constant thickness whose arch is a half ring and whose legs run straight
// down into the body.
constexpr double kShackleOuter = 52;
constexpr double kShackleInner = 33;
// The arch's top touches the top of row 27 only between pixel centres, so the apex pixels
// would come out 99.8% covered (alpha 254). A lift far below anything visible makes them
// fully opaque while row 26 stays fully transparent.
constexpr double kApexLift = 0.002;
constexpr Point kShackleCentre{kCentreX, kTop + kShackleOuter - kApexLift};
constexpr double kShackleEnd = 114;  // the legs end hidden inside the body

// Body.
constexpr double kBodyTop = 106;
constexpr double kBodyRadius = 18;

// Keyhole: a circular hole above a narrow slot.
constexpr Point kKeyholeCentre{kCentreX, 150};
constexpr double kKeyholeRadius = 13;
constexpr double kKeyholeSlotHalfWidth = 5;
constexpr double kKeyholeSlotBottom = 190;
constexpr double kKeyholeSlotRounding = 2;

// Three short horizontal slots along the right edge.
constexpr double kSlotLeft = 178;
constexpr double kSlotRight = 194;
constexpr double kSlotHalfHeight = 3.5;
constexpr std::array<double, 3> kSlotCentresY{140, 163, 186};

constexpr double shackle(Point p) {
  const double mid = (kShackleOuter + kShackleInner) / 2;
  const double half = (kShackleOuter - kShackleInner) / 2;
  // Distance from the U's centre line: around the arch above the centre, straight below it.
  const double dx = p.x - kShackleCentre.x;
  const double dy = p.y - kShackleCentre.y;
  const double radial = dy < 0 ? length(dx, dy) : absolute(dx);
  return std::max(absolute(radial - mid) - half, p.y - kShackleEnd);
}

constexpr double body(Point p) {
  return rounded_box(p, {kCentreX, (kBodyTop + kBottom) / 2},
                     {(kRight - kLeft) / 2, (kBottom - kBodyTop) / 2}, kBodyRadius);
}

constexpr double holes(Point p) {
  const double keyhole_slot_top = kKeyholeCentre.y;
  double d =
      std::min(circle(p, kKeyholeCentre, kKeyholeRadius),
               rounded_box(p, {kCentreX, (keyhole_slot_top + kKeyholeSlotBottom) / 2},
                           {kKeyholeSlotHalfWidth, (kKeyholeSlotBottom - keyhole_slot_top) / 2},
                           kKeyholeSlotRounding));
  for (double centre_y : kSlotCentresY) {
    d = std::min(d, rounded_box(p, {(kSlotLeft + kSlotRight) / 2, centre_y},
                                {(kSlotRight - kSlotLeft) / 2, kSlotHalfHeight}, kSlotHalfHeight));
  }
  return d;
}

// Share of a pixel covered by a shape, from the signed distance at the pixel's centre.
constexpr double coverage(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }

constexpr std::uint32_t to_byte(double unit) {
  return static_cast<std::uint32_t>(std::clamp(unit, 0.0, 1.0) * 255 + 0.5);
}

// One pixel as a 32-bit word whose bytes lie in memory in the order red, green, blue, alpha.
constexpr std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  static_assert(std::endian::native == std::endian::little ||
                std::endian::native == std::endian::big);
  if constexpr (std::endian::native == std::endian::little) {
    return r | g << 8 | b << 16 | a << 24;
  } else {
    return r << 24 | g << 16 | b << 8 | a;
  }
}

struct Rgb {
  double r;
  double g;
  double b;
};
constexpr Rgb kShackleColour{0.86, 0.12, 0.14};
constexpr Rgb kBodyColour{0, 0, 0};
constexpr std::uint32_t kClear = 0;
constexpr std::uint32_t kSolidBody = pack(0, 0, 0, 255);
constexpr std::uint32_t kSolidShackle =
    pack(to_byte(kShackleColour.r), to_byte(kShackleColour.g), to_byte(kShackleColour.b), 255);

// Straight-alpha pixel where the body (`lock`, net of its cut-outs) covers the shackle (`bar`,
// net of what the body hides).
constexpr std::uint32_t blend(double lock, double bar) {
  const double alpha = lock + bar;
  const std::uint32_t alpha_byte = to_byte(alpha);
  if (alpha_byte == 0) return kClear;
  return pack(to_byte((kBodyColour.r * lock + kShackleColour.r * bar) / alpha),
              to_byte((kBodyColour.g * lock + kShackleColour.g * bar) / alpha),
              to_byte((kBodyColour.b * lock + kShackleColour.b * bar) / alpha), alpha_byte);
}

using DistanceFunction = double (*)(Point);

// Coverage of one shape along a row of pixel centres, read left to right. A distance function
// changes by at most the distance moved, so once a centre lies farther than half a pixel from
// the edge, the centres up to that margin are known to be fully in or fully out. Only pixels
// near an edge pay for an evaluation, which keeps the compile-time drawing fast.
class RowCoverage {
 public:
  constexpr RowCoverage(DistanceFunction distance, double y) : distance_(distance), y_(y) {}

  constexpr double at(double x) {
    if (x > holds_until_) {
      const double d = distance_({x, y_});
      const double margin = absolute(d) - 0.5;
      if (margin > 0) {
        coverage_ = d < 0 ? 1 : 0;
        holds_until_ = x + margin;
      } else {
        coverage_ = 0.5 - d;
        holds_until_ = x;
      }
    }
    return coverage_;
  }
  // The last centre to which the last answer of at() applies as well.
  constexpr double holds_until() const { return holds_until_; }

 private:
  DistanceFunction distance_;
  double y_;
  double holds_until_ = -1;
  double coverage_ = 0;
};

// Whole pixels rather than bytes, and runs of equal pixels filled without further thought:
// the compiler's evaluation of constant expressions is slow per step.
struct Pixels {
  std::uint32_t words[std::size_t{kDefaultIconWidth} * kDefaultIconHeight];
};

constexpr Pixels draw() {
  Pixels pixels{};
  constexpr auto kFirstColumn = static_cast<std::uint32_t>(kLeft);
  constexpr auto kEndColumn = static_cast<std::uint32_t>(kRight);
  for (auto y = static_cast<std::uint32_t>(kTop); y < static_cast<std::uint32_t>(kBottom); ++y) {
    const double centre_y = y + 0.5;
    RowCoverage lock_row(body, centre_y);
    RowCoverage holes_row(holes, centre_y);
    RowCoverage bar_row(shackle, centre_y);
    std::uint32_t x = kFirstColumn;
    while (x < kEndColumn) {
      const double centre_x = x + 0.5;
      double lock = lock_row.at(centre_x);
      double run_end = lock_row.holds_until();
      if (lock > 0) {
        lock *= 1 - holes_row.at(centre_x);
        run_end = std::min(run_end, holes_row.holds_until());
      }
      double bar = 0;
      if (lock < 1) {
        bar = bar_row.at(centre_x) * (1 - lock);
        run_end = std::min(run_end, bar_row.holds_until());
      }
      std::uint32_t word = kClear;
      if (lock == 1) {
        word = kSolidBody;
      } else if (bar == 1) {
        word = kSolidShackle;
      } else if (lock > 0 || bar > 0) {
        word = blend(lock, bar);
      }
      do {
        pixels.words[y * kDefaultIconWidth + x] = word;
        ++x;
      } while (x < kEndColumn && x + 0.5 <= run_end);
    }
  }
  return pixels;
}

constexpr Pixels kPixels = draw();
static_assert(sizeof(kPixels) == kDefaultIconBytes);

}  // namespace

platform::ImageView default_window_icon() {
  // Reading an object's bytes through unsigned char is well defined; pack() put them in order.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(kPixels.words);
  return {{bytes, kDefaultIconBytes}, kDefaultIconWidth, kDefaultIconHeight};
}

}  // namespace keymoor::app
