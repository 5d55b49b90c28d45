/*
 * Drops failures at least `window_` old, then counts the new one: with a limit of 3, the third
 * recent failure returns false.
 */
#include "support/restart_budget.h"

namespace keymoor::support {

RestartBudget::RestartBudget(std::size_t limit, Clock::duration window)
    : limit_(limit), window_(window) {}

bool RestartBudget::restart_after_failure(Clock::time_point now) {
  while (!failures_.empty() && now - failures_.front() >= window_) failures_.pop_front();
  failures_.push_back(now);
  return failures_.size() < limit_;
}

}  // namespace keymoor::support
