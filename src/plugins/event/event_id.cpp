#include "plugins/event/event_id.h"

#include <atomic>

namespace keymoor::plugins {

EventId next_event_id() {
  // Shared by every web view and by the shell's own listeners: ids never meet twice.
  static std::atomic<EventId> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace keymoor::plugins
