/*
 * Finds or creates the label's rate limiter and draws on it under one lock.
 */
#include "app/launch_limits.h"

namespace keymoor::app {

bool LaunchLimits::take(std::string_view webview, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto it = budgets_.find(webview);
  if (it == budgets_.end()) {
    // Only a miss builds a limiter, so earlier spending still counts.
    it = budgets_.emplace(std::string(webview), support::RateLimiter(kLaunchBurst, kLaunchesPerSecond))
             .first;
  }
  return it->second.try_acquire(now);
}

}  // namespace keymoor::app
