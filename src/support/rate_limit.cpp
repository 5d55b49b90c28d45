/*
 * Refills the bucket from the time passed between calls, so no timer runs; the first call only
 * sets the starting point.
 */
#include "support/rate_limit.h"

#include <algorithm>

namespace keymoor::support {

RateLimiter::RateLimiter(std::uint32_t burst, double per_second)
    : capacity_(burst), per_second_(per_second), tokens_(burst) {}

bool RateLimiter::try_acquire(Clock::time_point now) {
  if (started_ && now > last_) {
    const std::chrono::duration<double> elapsed = now - last_;
    // Fractions carry over: at 2 per second, 250 ms adds half a token. The cap keeps a long pause
    // from saving up more than one burst.
    tokens_ = std::min(capacity_, tokens_ + elapsed.count() * per_second_);
  }
  // A clock that goes backwards (it never should) refills nothing.
  if (!started_ || now > last_) last_ = now;
  started_ = true;
  if (tokens_ >= 1.0) {
    tokens_ -= 1.0;
    return true;
  }
  ++refused_;
  return false;
}

std::uint64_t RateLimiter::take_refused() {
  const std::uint64_t refused = refused_;
  refused_ = 0;
  return refused;
}

}  // namespace keymoor::support
