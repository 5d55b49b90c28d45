#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/event/event_id.h"
#include "plugins/event/event_name.h"
#include "plugins/event/event_target.h"

namespace keymoor::plugins {

// An event as one of the shell's own listeners gets it.
struct ShellEvent {
  std::string event;
  std::string payload_json;
  EventId id = 0;  // the listener's own id
};

using ShellListener = std::function<void(const ShellEvent&)>;

// Listeners that native code registers, reached by the same emissions as the page's. Any
// thread; handlers run on the emitting thread, never under the lock, so a handler may add or
// remove listeners.
class ShellListeners {
 public:
  EventId add(EventName event, EventTarget target, ShellListener handler);
  void remove(EventId id);
  // Runs each listener of `event` whose kind is Any or that `admits` lets through (all of
  // them when `admits` is empty), in registration order.
  void deliver(const EventName& event, std::string_view payload_json,
               const ListenerFilter& admits) const;

 private:
  struct Entry {
    EventId id = 0;
    EventName event;
    EventTarget target;
    std::shared_ptr<const ShellListener> handler;
  };

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace keymoor::plugins
