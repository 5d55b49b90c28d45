#pragma once

#include <chrono>
#include <cstdint>

namespace keymoor::support {

// A token bucket: `burst` acquisitions at once, then `per_second` on average. The caller passes
// the time, so the same bucket serves a real clock and a test's made-up one. Not thread-safe:
// the owner holds it under its own lock or on one thread.
class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  RateLimiter(std::uint32_t burst, double per_second);

  // Takes one token when there is one; false (and one more refusal counted) otherwise.
  bool try_acquire(Clock::time_point now);
  // The refusals counted since the last call, and the count starts again from zero.
  std::uint64_t take_refused();

 private:
  double capacity_;
  double per_second_;
  double tokens_;
  Clock::time_point last_{};
  bool started_ = false;
  std::uint64_t refused_ = 0;
};

}  // namespace keymoor::support
