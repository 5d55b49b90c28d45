#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "support/rate_limit.h"

namespace keymoor::app {

// How often the pages of one web view may start an external program (the default handler of a
// link the window does not follow, or the open command): a burst of kLaunchBurst, then
// kLaunchesPerSecond. A person following links never meets the limit; a page that loops over
// navigations or open calls starts a handful of programs, not hundreds.
inline constexpr std::uint32_t kLaunchBurst = 4;
inline constexpr double kLaunchesPerSecond = 2.0;

// One launch budget per web view label. Any thread.
class LaunchLimits {
 public:
  using Clock = support::RateLimiter::Clock;

  // Takes one launch from the budget of `webview`; false when it is spent for now.
  bool take(std::string_view webview, Clock::time_point now = Clock::now());

 private:
  std::mutex mutex_;
  std::map<std::string, support::RateLimiter, std::less<>> budgets_;
};

}  // namespace keymoor::app
