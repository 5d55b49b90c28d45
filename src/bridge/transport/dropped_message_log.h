#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "support/rate_limit.h"

// Standard-error lines about bridge messages dropped without any answer. Any document in a web
// view can cause them as fast as it likes, a foreign frame or a worker included, so they are
// written at a bounded rate: a burst, enough for every line of a page's honest mistake, then one
// a second. Each line let through after some were held back comes after a line that counts
// those. A count still held when the process ends is written by flush() at a normal exit and
// lost when the process is killed.
namespace keymoor::bridge {

inline constexpr std::uint32_t kDroppedLinesBurst = 5;
inline constexpr double kDroppedLinesPerSecond = 1.0;

class DroppedMessageLog {
 public:
  using Clock = support::RateLimiter::Clock;

  explicit DroppedMessageLog(std::ostream& out);
  DroppedMessageLog(const DroppedMessageLog&) = delete;
  DroppedMessageLog& operator=(const DroppedMessageLog&) = delete;

  // Writes `line` (without its line break), or only counts it when the rate is spent. `now`
  // is when the message was dropped. One thread at a time.
  void write(std::string_view line, Clock::time_point now);
  // Writes the count of the lines held back since the last line written, if there are any.
  void flush();

 private:
  std::ostream& out_;
  support::RateLimiter limiter_;
};

// "bridge: " + count + " more dropped messages were not shown" ("message was" for one).
std::string not_shown_line(std::uint64_t count);

}  // namespace keymoor::bridge
