#pragma once

#include <chrono>

namespace keymoor::support {

// The waits between attempts to reach something that does not answer: `first`, then twice the
// wait before, never more than `longest`. One thread at a time.
class RetryBackoff {
 public:
  using Duration = std::chrono::milliseconds;

  RetryBackoff(Duration first, Duration longest);

  // The wait before the next attempt; each call makes the following one longer.
  Duration next();
  // Back to `first`, as after an attempt that succeeded.
  void reset() { next_ = first_; }

 private:
  Duration first_;
  Duration longest_;
  Duration next_;
};

}  // namespace keymoor::support
