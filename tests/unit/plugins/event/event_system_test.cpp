/*
 * Tests EventSystem attached to an application on the fake shell, without the command layer in
 * between. Listeners are registered for a web view's current document; then a window event, a drag
 * event or a direct emit is sent in. The outcome is read from the scripts evaluated in a web view,
 * from whether a user's close goes through, and, for shell listeners, from callbacks in the same
 * process. Where a test looks at deliveries, it first reads off the scripts that registering the
 * listeners produced.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plugins/event/event_system.h"
#include "support/app_fixture.h"
#include "support/fake_shell.h"
#include "support/page_texts.h"

namespace keymoor::plugins {
namespace {

using namespace keymoor::bridge;

using Kind = EventTargetKind;
using platform::WindowEvent;
using testing::AppFixture;
using testing::delivery;
using testing::FakeWindow;

// An application on the fake shell with the event system attached and windows whose events
// go through Application::handle_window_event, as the main window's do.
struct EventsFixture : AppFixture {
  // Owned by the application once attached; kept here so that tests can call the system directly.
  EventSystem* events = nullptr;

  EventsFixture() {
    auto owned = std::make_unique<EventSystem>(application);
    events = owned.get();
    application.attach_events(std::move(owned));
  }

  // Opens a window and hands it to the application, which then owns it. The reference returned is
  // therefore looked up in the fake shell's state by label and not taken from the created pointer.
  FakeWindow& open(const std::string& label) {
    platform::WindowDescription description;
    description.label = label;
    // The label is copied into the callback, which is called long after the caller's string may
    // have gone.
    description.on_event = [this, label](WindowEvent& event) {
      application.handle_window_event(label, event);
    };
    auto created = shell.create_window(std::move(description));
    EXPECT_TRUE(created.has_value());
    EXPECT_TRUE(application.add_window(std::move(*created)).has_value());
    return *state->window(label);
  }

  // Registers for the document that is current at the time of the call, so after a commit the same
  // call binds to the new document. The handler id is a fixed 7, and the listen is expected to
  // succeed; tests of refusals call the system directly.
  EventId listen(const std::string& webview, std::string_view event, EventTarget target) {
    auto id = events->listen(application.current_document(webview),
                             EventName::parse(std::string(event)).value(), target, 7);
    EXPECT_TRUE(id.has_value());
    // After a failed expectation the test goes on with id 0 instead of throwing on the missing
    // value.
    return id.value_or(0);
  }

  // The whole history of a web view, without moving the read position of new_scripts; it serves to
  // show that nothing was evaluated there at all.
  std::vector<std::string> scripts(const std::string& label) { return state->scripts[label]; }
  // The scripts evaluated in `label` since the last call.
  std::vector<std::string> new_scripts(const std::string& label) {
    std::vector<std::string>& all = state->scripts[label];
    // Skips what earlier calls returned. The recorded list must not shrink, or this start would
    // lie past its end.
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen_[label]),
                                   all.end());
    seen_[label] = all.size();
    return fresh;
  }

 private:
  std::map<std::string, std::size_t> seen_;
};

// Which listeners of "bridge://close-requested" keep the main window open when the user closes
// it, and which of them the event then reaches.
TEST(EventSystem, CloseRequestRuleForEveryListenerKind) {
  // `kept_open` and `reached` are separate because the two rules differ: an Any listener receives
  // the event yet does not hold the window. `from_webview` is where the listener is registered,
  // which need not be the window its target names.
  struct Row {
    const char* why;
    std::optional<EventTarget> listener;
    const char* from_webview;
    bool kept_open;
    bool reached;
  };
  // Window and WebviewWindow targets hold the window if their label is exactly `main`; `Main` is
  // another label. The row registered from side shows that the target decides and not the web view
  // that listens.
  const Row rows[] = {
      {"no listener", std::nullopt, "main", false, false},
      {"Any receives it but keeps nothing open", EventTarget{Kind::Any, ""}, "main", false, true},
      {"Window main", EventTarget{Kind::Window, "main"}, "main", true, true},
      {"WebviewWindow main", EventTarget{Kind::WebviewWindow, "main"}, "main", true, true},
      {"Window main from another web view", EventTarget{Kind::Window, "main"}, "side", true,
       true},
      {"Webview main", EventTarget{Kind::Webview, "main"}, "main", false, false},
      {"AnyLabel main", EventTarget{Kind::AnyLabel, "main"}, "main", false, false},
      {"App", EventTarget{Kind::App, ""}, "main", false, false},
      {"Window of another label", EventTarget{Kind::Window, "side"}, "main", false, false},
      {"WebviewWindow of another label", EventTarget{Kind::WebviewWindow, "Main"}, "main",
       false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // A fresh application for each row, since some rows end with main closed.
    EventsFixture f;
    FakeWindow& main = f.open("main");
    f.open("side");
    std::vector<EventId> ids;
    if (row.listener) {
      EventId id = f.listen(row.from_webview, "bridge://close-requested", *row.listener);
      // A listener that isn't reached is left out, and the script is then expected with an empty
      // id list.
      if (row.reached) ids.push_back(id);
    }
    f.new_scripts("main");
    f.new_scripts("side");

    // Every user close is decided the same way, not just the first.
    for (int attempt = 0; attempt < (row.kept_open ? 2 : 1); ++attempt) {
      // user_close tells whether the window really closed. A row that closes gets one attempt, as
      // there is no window left for a second.
      EXPECT_EQ(main.user_close(), !row.kept_open);
      const std::string closing = delivery("bridge://close-requested", "null", ids);
      // The event is delivered in both cases, to the web view that holds the set, also when
      // no id of it was reached; a web view without a set gets nothing.
      const std::string holder = row.listener ? row.from_webview : "";
      // Without a listener the holder is the empty string, which equals neither label, so both web
      // views are expected to get nothing.
      for (const std::string label : {"main", "side"}) {
        SCOPED_TRACE(label);
        if (label == holder) {
          // The recorded scripts can still be read after the window has closed, so the delivery is
          // checked in that case too.
          EXPECT_EQ(f.new_scripts(label), std::vector<std::string>{closing});
        } else {
          EXPECT_EQ(f.new_scripts(label), std::vector<std::string>{});
        }
      }
    }
    // A close that goes through also takes the window out of the application, not just off the
    // shell.
    EXPECT_EQ(f.application.window("main") != nullptr, row.kept_open);
  }
}

// Each native window event becomes its built-in event, with physical sizes and positions,
// for the window's Any, Window and WebviewWindow listeners only.
TEST(EventSystem, WindowEventsReachTheWindowsListenersWithTheirPayloads) {
  // The event is given with just the members its kind uses; the others keep their defaults.
  struct Row {
    WindowEvent event;
    const char* name;
    const char* payload;
  };
  // Sizes and positions are expected unchanged, including the negative x, and the scale row keeps
  // 1800 by 1200 beside its factor of 1.5 without dividing by it. Events that carry no data have
  // the payload null.
  const Row rows[] = {
      {{.kind = WindowEvent::Kind::Resized, .size = {1500, 1000}}, "bridge://resize",
       R"({"width":1500,"height":1000})"},
      {{.kind = WindowEvent::Kind::Moved, .position = {-12, 40}}, "bridge://move",
       R"({"x":-12,"y":40})"},
      {{.kind = WindowEvent::Kind::CloseRequested}, "bridge://close-requested", "null"},
      {{.kind = WindowEvent::Kind::Destroyed}, "bridge://destroyed", "null"},
      {{.kind = WindowEvent::Kind::Focused}, "bridge://focus", "null"},
      {{.kind = WindowEvent::Kind::Blurred}, "bridge://blur", "null"},
      {{.kind = WindowEvent::Kind::ScaleChanged, .size = {1800, 1200}, .scale_factor = 1.5},
       "bridge://scale-change", R"({"scaleFactor":1.5,"size":{"width":1800,"height":1200}})"},
      {{.kind = WindowEvent::Kind::ThemeChanged, .theme = platform::Theme::Dark},
       "bridge://theme-changed", R"("dark")"},
      {{.kind = WindowEvent::Kind::ThemeChanged, .theme = platform::Theme::Light},
       "bridge://theme-changed", R"("light")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EventsFixture f;
    FakeWindow& main = f.open("main");
    f.open("side");
    // A braced list is evaluated from left to right, so these ids are in registration order, the
    // order in which the delivery is expected to list them.
    const std::vector<EventId> reached = {
        f.listen("main", row.name, {Kind::Any, ""}),
        f.listen("main", row.name, {Kind::Window, "main"}),
        f.listen("main", row.name, {Kind::WebviewWindow, "main"}),
    };
    // These join the same set in main, so a rule that is too wide would show as extra ids in the
    // one script. AnyLabel is among them although its label is main: window events are narrower
    // than an emission to that label.
    for (const EventTarget& unreached :
         {EventTarget{Kind::AnyLabel, "main"}, EventTarget{Kind::Webview, "main"},
          EventTarget{Kind::App, ""}, EventTarget{Kind::Window, "side"}}) {
      f.listen("main", row.name, unreached);
    }
    // Held by side but aimed at main's window, so an event of main must produce a script in side
    // as well.
    const EventId from_side = f.listen("side", row.name, {Kind::Window, "main"});
    // Gives side a second set under another name, whose id must not turn up in the delivery.
    f.listen("side", "bridge://other", {Kind::Any, ""});
    f.new_scripts("main");
    f.new_scripts("side");

    // The callback takes a reference it may change and the row is const, so it gets a copy.
    WindowEvent event = row.event;
    // Goes in through the callback that open installed, so the event takes the path through
    // Application::handle_window_event without the fake window having to change.
    main.description().on_event(event);
    EXPECT_EQ(f.new_scripts("main"),
              std::vector<std::string>{delivery(row.name, row.payload, reached)});
    EXPECT_EQ(f.new_scripts("side"),
              std::vector<std::string>{delivery(row.name, row.payload, {from_side})});
  }
}

// Drag events reach one kind more than window events do: the Webview listeners of the label,
// beside Any, Window and WebviewWindow.
TEST(EventSystem, DragEventsReachTheWindowAndItsWebViewWithTheChosenPayloads) {
  // The second path contains double quotes, so the payload is right only if they are escaped as
  // JSON.
  const std::vector<std::string> paths = {"/home/u/a.txt", "/home/u/\"b\".png"};
  struct Row {
    DragEvent event;
    const char* name;
    const char* payload;
  };
  // Enter and Drop carry paths and a position, Over the position alone, and Leave nothing, which
  // is sent as null. The negative y of the Over row is passed on as it is.
  const Row rows[] = {
      {{DragEvent::Kind::Enter, paths, {10, 20}}, "bridge://drag-enter",
       R"({"paths":["/home/u/a.txt","/home/u/\"b\".png"],"position":{"x":10,"y":20}})"},
      {{DragEvent::Kind::Over, {}, {11, -3}}, "bridge://drag-over",
       R"({"position":{"x":11,"y":-3}})"},
      {{DragEvent::Kind::Drop, paths, {12, 22}}, "bridge://drag-drop",
       R"({"paths":["/home/u/a.txt","/home/u/\"b\".png"],"position":{"x":12,"y":22}})"},
      {{DragEvent::Kind::Leave, {}, {}}, "bridge://drag-leave", "null"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EventsFixture f;
    f.open("main");
    const std::vector<EventId> reached = {
        f.listen("main", row.name, {Kind::Any, ""}),
        f.listen("main", row.name, {Kind::Window, "main"}),
        f.listen("main", row.name, {Kind::Webview, "main"}),
        f.listen("main", row.name, {Kind::WebviewWindow, "main"}),
    };
    // Three near misses in the same set: AnyLabel with the right label, App, and the right kind
    // with another label. No window named side is open here, so a target may name a label that
    // doesn't exist.
    f.listen("main", row.name, {Kind::AnyLabel, "main"});
    f.listen("main", row.name, {Kind::App, ""});
    f.listen("main", row.name, {Kind::Webview, "side"});
    f.new_scripts("main");
    f.events->drag_event("main", row.event);
    EXPECT_EQ(f.new_scripts("main"),
              std::vector<std::string>{delivery(row.name, row.payload, reached)});
  }
}

// Creation is announced to all listeners whatever their target, even those whose label matches
// neither the new window nor an open one.
TEST(EventSystem, CreatedEventsReachEveryListener) {
  struct Row {
    const char* name;
    // A pointer to the method, so that one body covers both events; they differ in name alone.
    void (EventSystem::*emit)(std::string_view);
  };
  for (const Row& row : {Row{"bridge://window-created", &EventSystem::window_created},
                         Row{"bridge://webview-created", &EventSystem::webview_created}}) {
    SCOPED_TRACE(row.name);
    EventsFixture f;
    f.open("main");
    std::vector<EventId> all;
    for (const EventTarget& target :
         {EventTarget{Kind::Any, ""}, EventTarget{Kind::App, ""},
          EventTarget{Kind::Window, "other"}, EventTarget{Kind::AnyLabel, "x"}}) {
      all.push_back(f.listen("main", row.name, target));
    }
    f.new_scripts("main");
    (f.events->*row.emit)("side");
    // No window named side was opened: the label is simply passed on in the payload, and main
    // hears of it.
    EXPECT_EQ(f.new_scripts("main"),
              std::vector<std::string>{delivery(row.name, R"({"label":"side"})", all)});
  }
}

// The payloads 1, 2 and 3 tell the emissions apart. The set of side shrinks from two ids to one
// and then to none, and at that point the script stops coming instead of arriving with an empty
// list.
TEST(EventSystem, UnlistenTouchesOnlyTheShellsRecordsAndEmptySetsGetNoScript) {
  EventsFixture f;
  f.open("main");
  f.open("side");
  const EventName saved = EventName::parse("saved").value();
  const EventId in_main = f.listen("main", "saved", {Kind::Any, ""});
  const EventId in_side = f.listen("side", "saved", {Kind::Any, ""});
  const EventId other = f.listen("side", "saved", {Kind::App, ""});
  f.new_scripts("main");
  f.new_scripts("side");

  f.events->unlisten(saved, in_main);
  // No script for the unlisten itself: the page's entry and callback stay.
  EXPECT_EQ(f.new_scripts("main"), std::vector<std::string>{});
  // Main held just the one listener, so its set is gone and it is passed over, while side still
  // has both of its own.
  f.events->emit(saved, "1");
  EXPECT_EQ(f.new_scripts("main"), std::vector<std::string>{});
  EXPECT_EQ(f.new_scripts("side"),
            std::vector<std::string>{delivery("saved", "1", {in_side, other})});

  f.events->unlisten(saved, in_side);
  f.events->emit(saved, "2");
  EXPECT_EQ(f.new_scripts("side"), std::vector<std::string>{delivery("saved", "2", {other})});
  f.events->unlisten(saved, other);
  f.events->emit(saved, "3");
  EXPECT_EQ(f.new_scripts("main"), std::vector<std::string>{});
  EXPECT_EQ(f.new_scripts("side"), std::vector<std::string>{});
}

TEST(EventSystem, ListenFromAWebViewThatIsGoneRecordsNothing) {
  EventsFixture f;
  FakeWindow& main = f.open("main");
  f.open("side");  // keeps the application running after main is gone
  main.destroy();
  // Calls the system directly with a hand-made reference, because the fixture's listen expects
  // success.
  auto id = f.events->listen({"main"}, EventName::parse("saved").value(), {Kind::Any, ""}, 1);
  ASSERT_FALSE(id.has_value());
  EXPECT_EQ(id.error().message, "webview not found");
  EXPECT_FALSE(f.events->keeps_open("main"));
  f.events->emit(EventName::parse("saved").value(), "null");
  // Reads the full history, so it also rules out an entry written before the refusal.
  EXPECT_EQ(f.scripts("main"), std::vector<std::string>{});
}

// The listeners of a web view belong to its document: when the next document commits they go,
// and with them the close request they kept from happening.
TEST(EventSystem, ANewDocumentStartsWithoutTheListenersOfTheLast) {
  EventsFixture f;
  FakeWindow& main = f.open("main");
  f.open("side");
  f.listen("main", "bridge://close-requested", {Kind::Window, "main"});
  f.listen("main", "saved", {Kind::Any, ""});
  const EventId from_side = f.listen("side", "saved", {Kind::Any, ""});
  // Checked before the commit, so that the false afterwards can be put down to the new document.
  EXPECT_TRUE(f.events->keeps_open("main"));
  f.new_scripts("main");
  f.new_scripts("side");

  f.application.document_committed("main");
  EXPECT_FALSE(f.events->keeps_open("main"));
  f.events->emit(EventName::parse("saved").value(), "1");
  EXPECT_EQ(f.new_scripts("main"), std::vector<std::string>{});
  // A commit in main leaves the listeners of side alone.
  EXPECT_EQ(f.new_scripts("side"), std::vector<std::string>{delivery("saved", "1", {from_side})});

  // The new document's own listeners work as ever.
  const EventId fresh = f.listen("main", "saved", {Kind::Any, ""});
  f.new_scripts("main");
  f.events->emit(EventName::parse("saved").value(), "2");
  EXPECT_EQ(f.new_scripts("main"), std::vector<std::string>{delivery("saved", "2", {fresh})});

  // The Window listener that would have held main open went with its document, so the user's close
  // now goes through.
  EXPECT_TRUE(main.user_close());
  EXPECT_EQ(f.application.window("main"), nullptr);
}

// A delivery collected for one document while it was current, but evaluated only after the next
// one committed (emitted on another thread, posted to the loop), is dropped there.
TEST(EventSystem, DeliveriesForADocumentThatHasGoneAreDropped) {
  EventsFixture f;
  f.open("main");
  f.listen("main", "saved", {Kind::Any, ""});
  f.new_scripts("main");
  // Joined before the commit below, so the delivery is collected while the first document is still
  // current. Coming from another thread, it waits in the loop until run_until_idle steps it.
  std::thread([&f] { f.events->emit(EventName::parse("saved").value(), "1"); }).join();
  f.application.document_committed("main");
  // Runs the posted delivery after the commit. Main is still open, so the loop goes idle without
  // the application having ended.
  EXPECT_EQ(f.shell.run_until_idle(), testing::FakeShell::still_running);
  EXPECT_EQ(f.new_scripts("main"), std::vector<std::string>{});
}

// "listen" of a document that has been followed by the time its work reaches the loop would put
// its entry into the next document, under a handler id that document never made.
TEST(EventSystem, ListenOfADocumentThatHasGoneRecordsNothing) {
  EventsFixture f;
  f.open("main");
  // Taken before the commit, so it names a document that is out of date by the time listen sees
  // it.
  const bridge::DocumentRef first = f.application.current_document("main");
  f.application.document_committed("main");
  // A listener of this kind would hold main open if it were recorded, which lets keeps_open below
  // show that it was not.
  auto id = f.events->listen(first, EventName::parse("bridge://close-requested").value(),
                             {Kind::Window, "main"}, 7);
  ASSERT_FALSE(id.has_value());
  // Differs from the error for a web view that is gone: here the web view exists but shows a later
  // document.
  EXPECT_EQ(id.error().message, "the calling document has been replaced");
  EXPECT_EQ(f.scripts("main"), std::vector<std::string>{});
  EXPECT_FALSE(f.events->keeps_open("main"));
}

TEST(EventSystem, ShellListenersHearTheSameEmissionsOnTheEmittingThread) {
  EventsFixture f;
  f.open("main");
  // Filled without a lock and checked right after the event without stepping the loop, so the test
  // depends on the callbacks running in the emitting call itself.
  std::vector<std::string> heard;
  // Makes a callback that notes its tag, the event, the payload and the id it was called with; the
  // tag is copied into it, while the list is shared by reference.
  auto record = [&heard](std::string tag) {
    return [&heard, tag](const ShellEvent& event) {
      heard.push_back(tag + " " + event.event + " " + event.payload_json + " " +
                      std::to_string(event.id));
    };
  };
  const EventId any = f.events->listen_shell(EventName::known("bridge://focus"),
                                             {Kind::Any, ""}, record("any"));
  const EventId window = f.events->listen_shell(EventName::known("bridge://focus"),
                                                {Kind::Window, "main"}, record("window"));
  // Its id isn't kept, because the focus event from the window must not reach it: shell listeners
  // follow the same target rules as those in pages.
  f.events->listen_shell(EventName::known("bridge://focus"), {Kind::AnyLabel, "main"},
                         record("label"));
  f.events->listen_shell(EventName::known("bridge://blur"), {Kind::Any, ""}, record("blur"));

  WindowEvent focus{.kind = WindowEvent::Kind::Focused};
  f.state->window("main")->description().on_event(focus);
  // Two entries, in registration order, with the id that listen_shell returned for each; the label
  // and blur listeners stay silent.
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "any bridge://focus null " + std::to_string(any),
                       "window bridge://focus null " + std::to_string(window)}));

  heard.clear();
  // With the Any listener still in place the emission below would be heard three times instead of
  // twice.
  f.events->unlisten_shell(any);
  f.events->emit_to({Kind::Window, "main"}, EventName::known("bridge://focus"), "[1]");
  EXPECT_EQ(heard.size(), 2u);  // Window and AnyLabel: an emission to a label reaches both
}

}  // namespace
}  // namespace keymoor::plugins
