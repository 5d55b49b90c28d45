#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/event/event_id.h"
#include "plugins/event/event_target.h"

namespace keymoor::plugins {

// One listener that a page registered.
struct PageListener {
  EventId id = 0;
  EventTarget target;
  friend bool operator==(const PageListener&, const PageListener&) = default;
};

// What one delivery sends to one web view: the ids of its listeners that the event reaches.
struct ListenerBatch {
  std::string webview;
  std::vector<EventId> ids;
  friend bool operator==(const ListenerBatch&, const ListenerBatch&) = default;
};

// The native listener registry: for each web view label, for each event name, the set of page
// listeners registered from that web view. Records outlive documents; only "unlisten" removes
// them. Any thread: one lock, held for one insert, removal or lookup and never while a script
// is evaluated (callers get copies).
class ListenerRegistry {
 public:
  void add(std::string_view webview, std::string_view event, PageListener listener);
  // Removes the listener from the set of `event` of every web view; a set left empty goes, and
  // so does a web view left with no set.
  void remove(std::string_view event, EventId id);
  // One batch per web view that has a set for `event`, also when no listener in it is reached:
  // the ids of the listeners of kind Any and of those that `admits` lets through (all of them
  // when `admits` is empty), in registration order.
  std::vector<ListenerBatch> collect(std::string_view event, const ListenerFilter& admits) const;
  // Whether any web view has a listener of `event` that `matches` (kind Any gets no pass here).
  bool contains(std::string_view event, const ListenerFilter& matches) const;

 private:
  using Sets = std::map<std::string, std::vector<PageListener>, std::less<>>;

  mutable std::mutex mutex_;
  std::map<std::string, Sets, std::less<>> webviews_;
};

}  // namespace keymoor::plugins
