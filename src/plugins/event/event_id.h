#pragma once

#include <cstdint>

namespace keymoor::plugins {

// Names one listener, of a page or of the shell. Unique within the process (until the counter
// wraps after 2^32 listens).
using EventId = std::uint32_t;

// Any thread. The next id of the process-wide counter: 0 first, then one more per call.
EventId next_event_id();

}  // namespace keymoor::plugins
