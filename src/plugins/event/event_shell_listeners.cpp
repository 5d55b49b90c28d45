/*
 * Holds the shell's own listeners in a mutex-guarded vector and, for an emission, picks the
 * matching ones under the lock and calls them after releasing it.
 */
#include "plugins/event/event_shell_listeners.h"

#include <utility>

namespace keymoor::plugins {

EventId ShellListeners::add(EventName event, EventTarget target, ShellListener handler) {
  const EventId id = next_event_id();
  auto shared = std::make_shared<const ShellListener>(std::move(handler));
  std::lock_guard lock(mutex_);
  entries_.push_back(Entry{id, std::move(event), std::move(target), std::move(shared)});
  return id;
}

void ShellListeners::remove(EventId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
}

void ShellListeners::deliver(const EventName& event, std::string_view payload_json,
                             const ListenerFilter& admits) const {
  // The shared_ptr copies keep a handler alive if another thread, or a handler run earlier in the
  // loop below, removes its entry meanwhile. A listener already collected therefore still runs in
  // this delivery, even after remove() has returned.
  std::vector<std::pair<EventId, std::shared_ptr<const ShellListener>>> reached;
  {
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) {
      if (entry.event != event) continue;
      if (entry.target.kind == EventTargetKind::Any || !admits || admits(entry.target)) {
        reached.emplace_back(entry.id, entry.handler);
      }
    }
  }
  for (const auto& [id, handler] : reached) {
    (*handler)(ShellEvent{event.text(), std::string(payload_json), id});
  }
}

}  // namespace keymoor::plugins
