/*
 * Tests ListenerRegistry on its own, without an application, windows or threads. Listeners go in
 * with add, under a document, an event name and an id, and leave through remove or when a web view
 * moves on to a later document; collect, contains and room_for show what is left. Several tests
 * run a table of steps against a single registry, each step starting from what the one before it
 * left, so the order of those rows matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge/page_limits.h"
#include "plugins/event/event_listener_registry.h"

namespace keymoor::plugins {
namespace {

using Kind = EventTargetKind;

const EventTarget kAny{Kind::Any, ""};
const EventTarget kMainWindow{Kind::Window, "main"};

// Id 1 is recorded under `save` in both web views, so a single remove has to take it from both:
// main goes from {1, 2} to {2}, and side, which held nothing else, loses its batch instead of
// keeping an empty one.
TEST(ListenerRegistry, UnlistenRemovesTheIdFromEveryWebViewAndDropsEmptySets) {
  ListenerRegistry registry;
  // The document number is left out here and in the expected batches, so both sides of the
  // comparison take the default.
  registry.add({"main"}, "save", {1, kAny});
  registry.add({"main"}, "save", {2, kMainWindow});
  registry.add({"side"}, "save", {1, kAny});  // the same id in two web views
  registry.add({"side"}, "quit", {3, kAny});

  // `save` and `quit` are the complete contents expected after the step, so a removal that touched
  // the other event would show as well.
  struct Step {
    const char* why;
    const char* event;
    EventId id;
    std::vector<ListenerBatch> save;
    std::vector<ListenerBatch> quit;
  };
  const Step steps[] = {
      {"an id of another event changes nothing", "quit", 2,
       {{"main", {1, 2}}, {"side", {1}}}, {{"side", {3}}}},
      {"an unknown event changes nothing", "never", 1,
       {{"main", {1, 2}}, {"side", {1}}}, {{"side", {3}}}},
      {"removed from both web views; the set of side is gone", "save", 1,
       {{"main", {2}}}, {{"side", {3}}}},
      {"the last listener of main goes with its set", "save", 2, {}, {{"side", {3}}}},
      {"removing again is harmless", "save", 2, {}, {{"side", {3}}}},
      {"the last set of side", "quit", 3, {}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    registry.remove(step.event, step.id);
    // An empty filter admits all listeners, which makes collect a dump of the event's sets.
    EXPECT_EQ(registry.collect("save", {}), step.save);
    EXPECT_EQ(registry.collect("quit", {}), step.quit);
  }
}

// In collect the filter decides for listeners with a specific target, while Any listeners are
// taken without regard to it.
TEST(ListenerRegistry, CollectsAnyListenersAndThoseTheFilterAdmits) {
  ListenerRegistry registry;
  registry.add({"main"}, "tick", {10, {Kind::App, ""}});
  registry.add({"main"}, "tick", {11, kAny});
  registry.add({"main"}, "tick", {12, kMainWindow});
  registry.add({"main"}, "tock", {13, kMainWindow});
  registry.add({"side"}, "tick", {14, {Kind::Webview, "side"}});

  const ListenerFilter main_window_only = [](const EventTarget& listener) {
    return listener == EventTarget{Kind::Window, "main"};
  };
  // Refuses all it is asked about, so whatever is still collected got past the filter.
  const ListenerFilter nothing = [](const EventTarget&) { return false; };
  struct Row {
    const char* why;
    ListenerFilter filter;
    std::vector<ListenerBatch> expected;
  };
  // With main_window_only, 10 fails as App, 11 passes as Any, 12 matches, and 14 fails, which
  // leaves side a batch with no ids. Listener 13 is in no row because it belongs to `tock`.
  const Row rows[] = {
      {"no filter: all, in registration order", {}, {{"main", {10, 11, 12}}, {"side", {14}}}},
      {"a filter; Any passes without it", main_window_only, {{"main", {11, 12}}, {"side", {}}}},
      {"a web view whose listeners all fail still gets its batch", nothing,
       {{"main", {11}}, {"side", {}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(registry.collect("tick", row.filter), row.expected);
  }
  // No set means no batch, unlike the empty batch above, where the set exists but none of its
  // listeners was admitted.
  EXPECT_EQ(registry.collect("unknown", {}), std::vector<ListenerBatch>{});
}

// Unlike collect, contains gives Any listeners no pass: a set that holds just an Any listener
// answers false to a filter for one window.
TEST(ListenerRegistry, ContainsAsksTheFilterAboutEveryListenerAnyIncluded) {
  ListenerRegistry registry;
  registry.add({"main"}, "close", {1, kAny});
  const ListenerFilter main_window = [](const EventTarget& listener) {
    return listener == EventTarget{Kind::Window, "main"};
  };
  EXPECT_FALSE(registry.contains("close", main_window));
  // Registered from side but aimed at main: the answer depends on the listener's target, not on
  // the web view that holds it.
  registry.add({"side"}, "close", {2, kMainWindow});
  EXPECT_TRUE(registry.contains("close", main_window));
  EXPECT_FALSE(registry.contains("other", main_window));
  // The Any listener stays behind, so the false below comes from the filter and not from a missing
  // set.
  registry.remove("close", 2);
  EXPECT_FALSE(registry.contains("close", main_window));
}

// A web view's listeners belong to the document that registered them: each batch names that
// document, and the listeners go when the web view shows a later one.
TEST(ListenerRegistry, ListenersLiveAsLongAsTheirDocument) {
  ListenerRegistry registry;
  // The second member is the document's number within its web view; main and side count
  // separately, and a higher number is a later document.
  registry.add({"main", 1}, "close", {1, kMainWindow});
  registry.add({"side", 4}, "close", {2, kAny});
  const ListenerFilter main_window = [](const EventTarget& listener) {
    return listener == EventTarget{Kind::Window, "main"};
  };

  // `close` is what collect must return after `act`, with the document number as the last member
  // of a batch. `main_window_kept` is the answer of contains, which stays false while main's one
  // listener is an Any.
  struct Step {
    const char* why;
    std::function<void()> act;
    std::vector<ListenerBatch> close;
    bool main_window_kept;
  };
  // Main moves from document 1 to 2 by a commit and from 2 to 3 by a listen, which drops id 4 at
  // once. The commit of 3 then finds 3 already current and keeps id 5. Through all this side stays
  // at document 4, until its own commit of 5.
  const Step steps[] = {
      {"as registered", [] {}, {{"main", {1}, 1}, {"side", {2}, 4}}, true},
      {"the next document of main commits", [&] { registry.document_committed({"main", 2}); },
       {{"side", {2}, 4}}, false},
      {"a listen of the document that has gone records nothing",
       [&] { registry.add({"main", 1}, "close", {3, kMainWindow}); }, {{"side", {2}, 4}}, false},
      {"the new document registers its own",
       [&] { registry.add({"main", 2}, "close", {4, kAny}); },
       {{"main", {4}, 2}, {"side", {2}, 4}}, false},
      {"a later document's listen replaces them even before its commit is seen",
       [&] { registry.add({"main", 3}, "close", {5, kMainWindow}); },
       {{"main", {5}, 3}, {"side", {2}, 4}}, true},
      {"that document's own commit, seen late, keeps them",
       [&] { registry.document_committed({"main", 3}); }, {{"main", {5}, 3}, {"side", {2}, 4}},
       true},
      {"side's next document", [&] { registry.document_committed({"side", 5}); },
       {{"main", {5}, 3}}, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    step.act();
    EXPECT_EQ(registry.collect("close", {}), step.close);
    EXPECT_EQ(registry.contains("close", main_window), step.main_window_kept);
  }
}

// A web view's current document holds bridge::kPageListeners at most, in all its sets; what
// unlisten removes and what a new document drops makes room again, and other web views count
// for themselves.
TEST(ListenerRegistry, HoldsNoMoreListenersForADocumentThanTheLimit) {
  const std::string refusal = "too many event listeners for this page (limit 16384)";
  ListenerRegistry registry;
  // Even and odd ids go to different events, so with a limit of 16384 each set holds 8192 and the
  // limit is reached by their sum alone.
  for (EventId id = 0; id < bridge::kPageListeners; ++id) {
    ASSERT_TRUE(registry.add({"main", 1}, id % 2 ? "odd" : "even", {id, kAny})) << id;
  }
  struct Step {
    const char* why;
    std::function<void()> change;
    bridge::DocumentRef document;
    bool room;
  };
  // Id 0 was filed under `even`, so removing it from `odd` frees nothing. Removing it from `even`
  // frees one place, which that step's own add takes, so the next step is refused though it
  // changes nothing.
  const Step steps[] = {
      {"the limit reached", [] {}, {"main", 1}, false},
      {"another web view counts for itself", [] {}, {"side", 1}, true},
      {"an unknown id frees nothing", [&] { registry.remove("odd", 0); }, {"main", 1}, false},
      {"unlisten gives one back", [&] { registry.remove("even", 0); }, {"main", 1}, true},
      {"the room is taken again", [] {}, {"main", 1}, false},
      {"a new document starts with none",
       [&] { registry.document_committed({"main", 2}); }, {"main", 2}, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    step.change();
    // Asking must not use up a place: in the step with one place free, the add right after this
    // still has to succeed.
    Status room = registry.room_for(step.document);
    EXPECT_EQ(room.has_value(), step.room);
    // A successful add stays in the registry for the steps that follow. The id lies above those of
    // the filling loop, so it can't be mistaken for one of them.
    Status added = registry.add(step.document, "even", {999999, kAny});
    ASSERT_EQ(added.has_value(), step.room);
    if (!step.room) {
      EXPECT_EQ(room.error().message, refusal);
      EXPECT_EQ(added.error().message, refusal);
    }
  }
}

}  // namespace
}  // namespace keymoor::plugins
