/*
 * Hands out the stored wait, then doubles it up to the cap: 100 and 350 ms give 100, 200, 350,
 * 350.
 */
#include "support/retry_backoff.h"

#include <algorithm>

namespace keymoor::support {

RetryBackoff::RetryBackoff(Duration first, Duration longest)
    : first_(first), longest_(std::max(first, longest)), next_(first) {}

RetryBackoff::Duration RetryBackoff::next() {
  const Duration wait = next_;
  next_ = std::min(longest_, next_ * 2);
  return wait;
}

}  // namespace keymoor::support
