/*
 * Keeps page listeners in nested maps, from web view label to event name to a list in order of
 * registration. Adding creates the levels it needs and removing prunes those left empty, so a set
 * that exists has at least one listener. Lookups filter by target under the same lock.
 */
#include "plugins/event/event_listener_registry.h"

#include <algorithm>
#include <utility>

namespace keymoor::plugins {

void ListenerRegistry::add(std::string_view webview, std::string_view event,
                           PageListener listener) {
  std::lock_guard lock(mutex_);
  auto sets = webviews_.find(webview);
  // The maps compare through std::less<>, so lookups take a string_view and a std::string is built
  // only for a new key.
  if (sets == webviews_.end()) sets = webviews_.emplace(std::string(webview), Sets{}).first;
  auto set = sets->second.find(event);
  if (set == sets->second.end()) {
    set = sets->second.emplace(std::string(event), std::vector<PageListener>{}).first;
  }
  set->second.push_back(std::move(listener));
}

void ListenerRegistry::remove(std::string_view event, EventId id) {
  std::lock_guard lock(mutex_);
  for (auto sets = webviews_.begin(); sets != webviews_.end();) {
    if (auto set = sets->second.find(event); set != sets->second.end()) {
      std::erase_if(set->second, [id](const PageListener& listener) { return listener.id == id; });
      if (set->second.empty()) sets->second.erase(set);
    }
    // erase returns the following entry, so the loop steps forward exactly once either way.
    sets = sets->second.empty() ? webviews_.erase(sets) : std::next(sets);
  }
}

std::vector<ListenerBatch> ListenerRegistry::collect(std::string_view event,
                                                     const ListenerFilter& admits) const {
  std::vector<ListenerBatch> batches;
  std::lock_guard lock(mutex_);
  for (const auto& [webview, sets] : webviews_) {
    auto set = sets.find(event);
    if (set == sets.end()) continue;
    ListenerBatch& batch = batches.emplace_back(ListenerBatch{webview, {}});
    for (const PageListener& listener : set->second) {
      // Any is tested first and never reaches the filter: with listener 4 of kind Any and listener
      // 7 refused, ids is {4}.
      if (listener.target.kind == EventTargetKind::Any || !admits || admits(listener.target)) {
        batch.ids.push_back(listener.id);
      }
    }
  }
  return batches;
}

// The filter runs under the lock, which is not recursive, so it must not call back into the
// registry. It must also be set, since it is called without the emptiness test in collect.
bool ListenerRegistry::contains(std::string_view event, const ListenerFilter& matches) const {
  std::lock_guard lock(mutex_);
  return std::ranges::any_of(webviews_, [&](const auto& entry) {
    auto set = entry.second.find(event);
    return set != entry.second.end() &&
           std::ranges::any_of(set->second, [&](const PageListener& listener) {
             return matches(listener.target);
           });
  });
}

}  // namespace keymoor::plugins
