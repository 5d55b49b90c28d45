#include "plugins/event/event_listener_registry.h"

#include <algorithm>
#include <utility>

#include "bridge/page_limits.h"

namespace keymoor::plugins {

Status ListenerRegistry::room_for(const bridge::DocumentRef& document) const {
  std::lock_guard lock(mutex_);
  auto records = webviews_.find(document.label);
  const bool full = records != webviews_.end() &&
                    records->second.generation == document.generation &&
                    records->second.listeners >= bridge::kPageListeners;
  if (full) return fail(bridge::too_many_listeners_text());
  return {};
}

Status ListenerRegistry::add(const bridge::DocumentRef& document, std::string_view event,
                             PageListener listener) {
  std::lock_guard lock(mutex_);
  auto records = webviews_.find(document.label);
  if (records == webviews_.end()) {
    records = webviews_.emplace(document.label, Records{document.generation, {}, 0}).first;
  }
  if (document.generation < records->second.generation) return {};
  if (document.generation > records->second.generation) {
    records->second = Records{document.generation, {}, 0};
  }
  if (records->second.listeners >= bridge::kPageListeners) {
    return fail(bridge::too_many_listeners_text());
  }
  Sets& sets = records->second.sets;
  auto set = sets.find(event);
  if (set == sets.end()) set = sets.emplace(std::string(event), std::vector<PageListener>{}).first;
  set->second.push_back(std::move(listener));
  ++records->second.listeners;
  return {};
}

void ListenerRegistry::remove(std::string_view event, EventId id) {
  std::lock_guard lock(mutex_);
  for (auto& entry : webviews_) {
    Sets& sets = entry.second.sets;
    if (auto set = sets.find(event); set != sets.end()) {
      entry.second.listeners -= std::erase_if(
          set->second, [id](const PageListener& listener) { return listener.id == id; });
      if (set->second.empty()) sets.erase(set);
    }
  }
}

std::vector<ListenerBatch> ListenerRegistry::collect(std::string_view event,
                                                     const ListenerFilter& admits) const {
  std::vector<ListenerBatch> batches;
  std::lock_guard lock(mutex_);
  for (const auto& [webview, records] : webviews_) {
    auto set = records.sets.find(event);
    if (set == records.sets.end()) continue;
    ListenerBatch& batch = batches.emplace_back(ListenerBatch{webview, {}, records.generation});
    for (const PageListener& listener : set->second) {
      if (listener.target.kind == EventTargetKind::Any || !admits || admits(listener.target)) {
        batch.ids.push_back(listener.id);
      }
    }
  }
  return batches;
}

bool ListenerRegistry::contains(std::string_view event, const ListenerFilter& matches) const {
  std::lock_guard lock(mutex_);
  return std::ranges::any_of(webviews_, [&](const auto& entry) {
    auto set = entry.second.sets.find(event);
    return set != entry.second.sets.end() &&
           std::ranges::any_of(set->second, [&](const PageListener& listener) {
             return matches(listener.target);
           });
  });
}

void ListenerRegistry::document_committed(const bridge::DocumentRef& document) {
  std::lock_guard lock(mutex_);
  Records& records = webviews_[document.label];
  if (records.generation >= document.generation) return;  // nothing of an earlier document
  records = Records{document.generation, {}, 0};
}

}  // namespace keymoor::plugins
