/*
 * Checks at made-up points in time, so without waiting, that each web view label has its own
 * launch budget, a burst first and then one launch per steady interval.
 */
#include "app/launch_limits.h"

#include <gtest/gtest.h>

#include <chrono>

namespace keymoor::app {
namespace {

using namespace std::chrono_literals;

TEST(LaunchLimits, GiveEachWebViewItsOwnBurstThenTheSteadyRate) {
  LaunchLimits limits;
  const LaunchLimits::Clock::time_point start{};
  int main_launches = 0;
  for (int i = 0; i < 100; ++i) main_launches += limits.take("main", start) ? 1 : 0;
  EXPECT_EQ(main_launches, static_cast<int>(kLaunchBurst));
  EXPECT_TRUE(limits.take("other", start));  // another web view's budget is its own
  EXPECT_FALSE(limits.take("main", start + 100ms));
  // The refusal at 100 ms must not restart the wait.
  const auto one_launch = std::chrono::duration_cast<LaunchLimits::Clock::duration>(
      std::chrono::duration<double>(1.0 / kLaunchesPerSecond));
  EXPECT_TRUE(limits.take("main", start + one_launch));
}

}  // namespace
}  // namespace keymoor::app
