#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace keymoor::support {

// How many times something that keeps failing is started again: `limit` failures within
// `window` are one too many, and the caller stops restarting it. The caller passes the time, so
// a test's made-up clock serves as well as the real one. One thread at a time.
class RestartBudget {
 public:
  using Clock = std::chrono::steady_clock;

  RestartBudget(std::size_t limit, Clock::duration window);

  // Records a failure at `now`: true when it is worth another start, false once `limit`
  // failures fall within the last `window`.
  bool restart_after_failure(Clock::time_point now);
  // Forgets the failures so far, as after the user asked for a fresh start.
  void reset() { failures_.clear(); }

 private:
  std::size_t limit_;
  Clock::duration window_;
  std::deque<Clock::time_point> failures_;  // within the window, oldest first
};

}  // namespace keymoor::support
