#include "support/rate_limit.h"

#include <gtest/gtest.h>

namespace keymoor::support {
namespace {

using namespace std::chrono_literals;
using Clock = RateLimiter::Clock;

int acquired(RateLimiter& limiter, Clock::time_point at, int attempts) {
  int granted = 0;
  for (int i = 0; i < attempts; ++i) granted += limiter.try_acquire(at) ? 1 : 0;
  return granted;
}

TEST(RateLimiter, GrantsTheBurstAtOnceThenTheRate) {
  RateLimiter limiter(5, 2.0);
  const Clock::time_point start{};
  EXPECT_EQ(5, acquired(limiter, start, 100));
  EXPECT_EQ(95u, limiter.take_refused());
  EXPECT_EQ(0u, limiter.take_refused());
  EXPECT_EQ(0, acquired(limiter, start + 400ms, 10));  // 0.8 of a token so far
  EXPECT_EQ(1, acquired(limiter, start + 500ms, 10));
  EXPECT_EQ(2, acquired(limiter, start + 1500ms, 10));
  EXPECT_EQ(10u + 9u + 8u, limiter.take_refused());
}

TEST(RateLimiter, ALongPauseRefillsOnlyUpToTheBurst) {
  RateLimiter limiter(3, 1.0);
  const Clock::time_point start{};
  EXPECT_EQ(3, acquired(limiter, start, 3));
  EXPECT_EQ(3, acquired(limiter, start + 1h, 10));
}

TEST(RateLimiter, AClockGoingBackwardsGrantsNothingExtra) {
  RateLimiter limiter(1, 1.0);
  const Clock::time_point start = Clock::time_point{} + 10s;
  EXPECT_TRUE(limiter.try_acquire(start));
  EXPECT_FALSE(limiter.try_acquire(start - 5s));
  EXPECT_FALSE(limiter.try_acquire(start + 500ms));
  EXPECT_TRUE(limiter.try_acquire(start + 1s));
}

}  // namespace
}  // namespace keymoor::support
