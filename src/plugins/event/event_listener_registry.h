#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/document.h"
#include "plugins/event/event_id.h"
#include "support/error.h"
#include "plugins/event/event_target.h"

namespace keymoor::plugins {

// One listener that a page registered.
struct PageListener {
  EventId id = 0;
  EventTarget target;
  friend bool operator==(const PageListener&, const PageListener&) = default;
};

// What one delivery sends to one web view: the ids of its listeners that the event reaches, and
// the generation of the document that registered them, the only one the delivery may reach.
struct ListenerBatch {
  std::string webview;
  std::vector<EventId> ids;
  std::uint64_t generation = 0;
  friend bool operator==(const ListenerBatch&, const ListenerBatch&) = default;
};

// The native listener registry: for each web view label, the document that registered its page
// listeners and, for each event name, the set of those listeners. Records live as long as their
// document: "unlisten" removes one, and the next document of the web view drops them all. Any
// thread: one lock, held for one insert, removal, sweep or lookup and never while a script is
// evaluated (callers get copies).
class ListenerRegistry {
 public:
  // Whether `document` may record one more listener: the web view's current document holds
  // fewer than bridge::kPageListeners (a later document starts with none). The refusal names
  // the limit.
  Status room_for(const bridge::DocumentRef& document) const;
  // Records a listener of `document`. Those of the web view's earlier documents go first; a
  // listener of a document that has already been followed is not recorded. Fails, recording
  // nothing, as room_for does.
  Status add(const bridge::DocumentRef& document, std::string_view event, PageListener listener);
  // Removes the listener from the set of `event` of every web view; a set left empty goes.
  void remove(std::string_view event, EventId id);
  // One batch per web view that has a set for `event`, also when no listener in it is reached:
  // the ids of the listeners of kind Any and of those that `admits` lets through (all of them
  // when `admits` is empty), in registration order.
  std::vector<ListenerBatch> collect(std::string_view event, const ListenerFilter& admits) const;
  // Whether any web view has a listener of `event` that `matches` (kind Any gets no pass here).
  bool contains(std::string_view event, const ListenerFilter& matches) const;
  // `document` has just committed in its web view: the listeners of the earlier documents go.
  void document_committed(const bridge::DocumentRef& document);

 private:
  using Sets = std::map<std::string, std::vector<PageListener>, std::less<>>;
  // A web view's records stay when its last set goes: they remember the latest document.
  struct Records {
    std::uint64_t generation = 0;  // the latest document seen: committed or registering
    Sets sets;
    std::size_t listeners = 0;  // in all the sets
  };

  mutable std::mutex mutex_;
  std::map<std::string, Records, std::less<>> webviews_;
};

}  // namespace keymoor::plugins
