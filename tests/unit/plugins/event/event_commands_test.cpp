/*
 * Drives the commands listen, unlisten, emit and emit_to end to end: a handler is looked up in the
 * registry, run with a hand-built Invocation, and does its work on a two-thread pool while the
 * test thread steps the fake loop. Results are read in two places, the Reply that comes back
 * through a promise and the scripts the fake shell recorded for a label. Registering a listener
 * itself evaluates a script, so tests that care about later deliveries first drain what the setup
 * produced. A test builds its own fixture, so ids, scripts and read positions don't carry over to
 * the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/dispatch/command.h"
#include "bridge/dispatch/worker_pool.h"
#include "plugins/event/event_commands.h"
#include "plugins/event/event_system.h"
#include "support/app_fixture.h"
#include "support/fake_shell.h"
#include "support/page_texts.h"

namespace keymoor::plugins {
namespace {

using namespace keymoor::bridge;

using nlohmann::json;
using testing::AppFixture;
using testing::delivery;

// The four commands through the registry, their work on a real pool, the fake loop stepped
// until the reply is in.
struct CommandsFixture : AppFixture {
  // Borrowed: the application owns the system from attach_events on, and the application is part
  // of the base, so the pointer stays valid for the fixture's life.
  EventSystem* events = nullptr;
  CommandRegistry registry;
  WorkerPool pool{2};  // declared after the application's members: joined before they go

  CommandsFixture() {
    auto owned = std::make_unique<EventSystem>(application);
    // Taken before the move below, which leaves `owned` null.
    events = owned.get();
    application.attach_events(std::move(owned));
    register_event_commands(registry, pool, *events);
    for (const char* label : {"main", "side"}) {
      platform::WindowDescription description;
      description.label = label;
      // Captures `label` by value; it points to a string literal, so it outlives the loop. `this`
      // is captured too, so the fixture must stay at its address while the windows exist.
      description.on_event = [this, label](platform::WindowEvent& event) {
        application.handle_window_event(label, event);
      };
      (void)application.add_window(shell.create_window(std::move(description)).value());
    }
  }

  // Runs one command and waits for its reply. The one `webview` name is used as both the window
  // and the web view label of the caller. If no handler is found or no reply comes, the test is
  // marked failed and a failure Reply is returned, so callers get something to inspect.
  Reply call(const std::string& command, std::variant<json, Bytes> body,
             const std::string& webview = "main") {
    const CommandHandler* handler = registry.find("plugin:event|" + command);
    EXPECT_NE(handler, nullptr);
    // EXPECT_NE records the failure but carries on, so the null handler has to be turned away here
    // before it is dereferenced.
    if (handler == nullptr) return Reply::fail("no handler");
    EXPECT_EQ(handler->execution, Execution::Async);
    // A promise can't be copied, so the reply callback holds it through a shared pointer. That
    // also keeps it alive if a reply arrives after this function has given up and returned.
    auto promise = std::make_shared<std::promise<Reply>>();
    std::future<Reply> reply = promise->get_future();
    // The handler must reply once: a second set_value on the same promise would throw
    // std::future_error.
    handler->run(Invocation{.window_label = webview,
                            .webview_label = webview,
                            .command = command,
                            .body = std::move(body),
                            .headers = {},
                            .reply = [promise](Reply r) { promise->set_value(std::move(r)); }});
    // A guard against a hang, not a timing check.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waiting on the future alone would not do, since work posted to the fake loop runs when this
    // thread steps it. The wait of one millisecond gives the pool threads time between the steps.
    while (reply.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      shell.run_until_idle();
      if (std::chrono::steady_clock::now() > give_up) {
        ADD_FAILURE() << "no reply";
        return Reply::fail("no reply");
      }
    }
    shell.run_until_idle();  // what the command posted before replying
    return reply.get();
  }

  // Registers a listener through the command and returns its id. The handler id is fixed at 9,
  // which is the handlerId the script check below looks for.
  EventId listen(const std::string& event, json target, const std::string& webview = "main") {
    Reply reply = call("listen", json{{"event", event}, {"target", target}, {"handler", 9}},
                       webview);
    EXPECT_EQ(reply.kind, Reply::Kind::Json) << reply.failure;
    // The parse is told not to throw and yields a discarded value for bad text; get then throws a
    // type error on it, so a reply that isn't an id ends the test instead of passing as a number.
    return json::parse(reply.json, nullptr, false).get<EventId>();
  }

  // Returns the scripts recorded for `label` since the last call and moves the read position to
  // the end. With two of five scripts seen it returns the last three and stores 5, so an immediate
  // second call returns none. A label not asked about before starts at position 0. This relies on
  // the recorded list growing and not shrinking.
  std::vector<std::string> new_scripts(const std::string& label) {
    std::vector<std::string>& all = state->scripts[label];
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen_[label]),
                                   all.end());
    seen_[label] = all.size();
    return fresh;
  }

 private:
  std::map<std::string, std::size_t> seen_;
};

// Success without a result is the JSON text null, which is not the same as a failure; the failure
// is printed if there is one.
void expect_null(const Reply& reply) {
  EXPECT_EQ(reply.kind, Reply::Kind::Json) << reply.failure;
  EXPECT_EQ(reply.json, "null");
}

TEST(EventCommands, ListenRepliesTheNewIdAfterThePageGotItsEntry) {
  CommandsFixture f;
  const EventId first = f.listen("saved", {{"kind", "Any"}});
  // An empty event name is accepted, and its entry goes under the empty key like that of any other
  // name.
  const EventId second = f.listen("", {{"kind", "Window"}, {"label", "main"}});
  EXPECT_EQ(second, first + 1);  // one counter, one step per listen
  const std::vector<std::string> scripts = f.new_scripts("main");
  // Fatal, because the checks below index both scripts.
  ASSERT_EQ(scripts.size(), 2u);
  // The entry carries the target as it was sent and the handler id of the listen helper. In
  // JavaScript a property made by defineProperty can't be deleted or redefined later unless it is
  // configurable.
  EXPECT_NE(scripts[0].find("Object.defineProperty(registry[\"saved\"], " +
                            std::to_string(first) + ", { value: { target: {\"kind\":\"Any\"}, "
                            "handlerId: 9 }, configurable: true });"),
            std::string::npos);
  EXPECT_NE(scripts[1].find("registry[\"\"], " + std::to_string(second)), std::string::npos);
  // Both listens came from main, so the page of side has nothing to set up.
  EXPECT_EQ(f.new_scripts("side"), std::vector<std::string>{});
}

// Five listeners in main and one in side share one event, so a row's id lists show exactly which
// target kinds a command reaches. The ids are expected in the order they were registered.
TEST(EventCommands, EmitAndEmitToDeliverToTheListenersTheTargetReaches) {
  CommandsFixture f;
  const EventId any = f.listen("ping", {{"kind", "Any"}});
  const EventId app = f.listen("ping", {{"kind", "App"}});
  const EventId window = f.listen("ping", {{"kind", "Window"}, {"label", "main"}});
  const EventId label = f.listen("ping", {{"kind", "AnyLabel"}, {"label", "main"}});
  const EventId webview = f.listen("ping", {{"kind", "Webview"}, {"label", "main"}});
  const EventId elsewhere = f.listen("ping", {{"kind", "Window"}, {"label", "side"}}, "side");
  f.new_scripts("main");
  f.new_scripts("side");

  // `main` and `side` are the ids expected in the script of that web view. An empty list still
  // means one script, because the web view holds a set for the event even if the target admits no
  // listener in it. `payload` is JSON text, so a string is written with its double quotes.
  struct Row {
    const char* why;
    const char* command;
    json body;
    std::vector<EventId> main;
    std::vector<EventId> side;
    const char* payload;
  };
  // Any listeners are reached by whatever target a row names, even Window side from main. For
  // label main, a Window target reaches the Window and AnyLabel listeners but not the Webview one,
  // while an AnyLabel target reaches all three. The App listener hears App and emissions to
  // everyone, but none aimed at a label.
  const Row rows[] = {
      {"emit: everyone, payload absent is null", "emit", {{"event", "ping"}},
       {any, app, window, label, webview}, {elsewhere}, "null"},
      {"emit: payload null", "emit", {{"event", "ping"}, {"payload", nullptr}},
       {any, app, window, label, webview}, {elsewhere}, "null"},
      {"emit_to Any is emit", "emit_to",
       {{"target", {{"kind", "Any"}}}, {"event", "ping"}, {"payload", {{"a", 1}}}},
       {any, app, window, label, webview}, {elsewhere}, R"({"a":1})"},
      {"emit_to App", "emit_to", {{"target", {{"kind", "App"}}}, {"event", "ping"}},
       {any, app}, {}, "null"},
      {"emit_to Window main", "emit_to",
       {{"target", {{"kind", "Window"}, {"label", "main"}}}, {"event", "ping"},
        {"payload", "x'y"}},
       {any, window, label}, {}, R"("x'y")"},
      {"emit_to AnyLabel main", "emit_to",
       {{"target", {{"kind", "AnyLabel"}, {"label", "main"}}}, {"event", "ping"},
        {"payload", 2}},
       {any, window, label, webview}, {}, "2"},
      {"emit_to Window side", "emit_to",
       {{"target", {{"kind", "Window"}, {"label", "side"}}}, {"event", "ping"}}, {any}, {elsewhere},
       "null"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    expect_null(f.call(row.command, row.body));
    // One script per web view and emission, carrying all its ids, rather than one script per
    // listener.
    EXPECT_EQ(f.new_scripts("main"),
              std::vector<std::string>{delivery("ping", row.payload, row.main)});
    EXPECT_EQ(f.new_scripts("side"),
              std::vector<std::string>{delivery("ping", row.payload, row.side)});
  }
  // A web view without a set for the event gets no script at all.
  expect_null(f.call("emit", json{{"event", "pong"}}));
  EXPECT_EQ(f.new_scripts("main"), std::vector<std::string>{});
  EXPECT_EQ(f.new_scripts("side"), std::vector<std::string>{});
}

TEST(EventCommands, UnlistenRepliesNullAndEmptiedSetsGetNoScript) {
  CommandsFixture f;
  const EventId main_id = f.listen("", {{"kind", "Any"}});
  const EventId side_id = f.listen("", {{"kind", "Any"}}, "side");
  f.new_scripts("main");
  f.new_scripts("side");

  // Unlisten names no web view: the id goes wherever it is recorded.
  expect_null(f.call("unlisten", json{{"event", ""}, {"eventId", side_id}}, "main"));
  // The set of side lost its last id above, so side is skipped altogether here; main still has its
  // own listener under the same empty name.
  expect_null(f.call("emit", json{{"event", ""}, {"payload", true}}));
  EXPECT_EQ(f.new_scripts("main"), std::vector<std::string>{delivery("", "true", {main_id})});
  EXPECT_EQ(f.new_scripts("side"), std::vector<std::string>{});

  expect_null(f.call("unlisten", json{{"event", ""}, {"eventId", main_id}}));
  expect_null(f.call("unlisten", json{{"event", ""}, {"eventId", main_id}}));  // again: fine
  expect_null(f.call("emit", json{{"event", ""}}));
  EXPECT_EQ(f.new_scripts("main"), std::vector<std::string>{});
}

// Each row sends one refused body and compares the whole failure text, which names the argument
// and the command. The listener on `kept` is the witness: it would show a refused emission that
// went out anyway, or a refused unlisten that removed it.
TEST(EventCommands, ArgumentErrorsComeFirstAndChangeNothing) {
  CommandsFixture f;
  const EventId id = f.listen("kept", {{"kind", "Any"}});
  f.new_scripts("main");
  // The same tail is expected for a space, an apostrophe, a double quote and a backslash in a
  // name; just the argument and command in front of it change.
  const std::string rule =
      "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  const json any = {{"kind", "Any"}};

  // The body is a variant because one row sends raw bytes in place of JSON.
  struct Row {
    const char* command;
    std::variant<json, Bytes> body;
    std::string error;
  };
  // A Window target needs a label whereas Any does not, and a handler id must fit 32 unsigned
  // bits, so -1 is refused. Raw bytes have no keys, so emit fails on the first value it asks for,
  // `event`.
  const Row rows[] = {
      {"listen", json{{"target", any}, {"handler", 1}},
       "invalid args `event` for command `listen`: command listen missing required key event"},
      {"listen", json{{"event", "a b"}, {"target", any}, {"handler", 1}},
       "invalid args `event` for command `listen`: " + rule},
      {"listen", json{{"event", "it's"}, {"target", any}, {"handler", 1}},
       "invalid args `event` for command `listen`: " + rule},
      {"listen", json{{"event", 5}, {"target", any}, {"handler", 1}},
       "invalid args `event` for command `listen`: type must be string, but is number"},
      {"listen", json{{"event", "x"}, {"handler", 1}},
       "invalid args `target` for command `listen`: command listen missing required key target"},
      {"listen", json{{"event", "x"}, {"target", {{"kind", "Window"}}}, {"handler", 1}},
       "invalid args `target` for command `listen`: missing field `label`"},
      {"listen", json{{"event", "x"}, {"target", any}},
       "invalid args `handler` for command `listen`: command listen missing required key "
       "handler"},
      {"listen", json{{"event", "x"}, {"target", any}, {"handler", -1}},
       "invalid args `handler` for command `listen`: number -1 is not an integer from 0 to "
       "4294967295"},
      {"unlisten", json{{"event", "kept"}},
       "invalid args `eventId` for command `unlisten`: command unlisten missing required key "
       "eventId"},
      {"unlisten", json{{"event", "kept kept"}, {"eventId", id}},
       "invalid args `event` for command `unlisten`: " + rule},
      {"emit", json{{"event", "kept\""}},
       "invalid args `event` for command `emit`: " + rule},
      {"emit", Bytes{1, 2},
       "invalid args `event` for command `emit`: command emit expected a value for key event "
       "but the IPC call used a bytes payload"},
      {"emit_to", json{{"event", "kept"}},
       "invalid args `target` for command `emit_to`: command emit_to missing required key "
       "target"},
      {"emit_to", json{{"target", {{"kind", "Nobody"}}}, {"event", "kept"}},
       "invalid args `target` for command `emit_to`: unknown variant `Nobody`, expected one of "
       "`Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
      {"emit_to", json{{"target", any}, {"event", "a\\b"}},
       "invalid args `event` for command `emit_to`: " + rule},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    Reply reply = f.call(row.command, row.body);
    ASSERT_EQ(reply.kind, Reply::Kind::Failure);
    // The failure is itself a JSON value, so the expected text is wrapped as a JSON string before
    // comparing.
    EXPECT_EQ(reply.failure, json(row.error));
    EXPECT_EQ(f.new_scripts("main"), std::vector<std::string>{});
  }
  // The refused unlisten left the listener in place.
  expect_null(f.call("emit", json{{"event", "kept"}}));
  EXPECT_EQ(f.new_scripts("main"), std::vector<std::string>{delivery("kept", "null", {id})});
}

TEST(EventCommands, ListenFromAWebViewThatIsGoneFailsAndRecordsNothing) {
  CommandsFixture f;
  // The call below still names side as its caller, as a command would that was sent just before
  // its window went away.
  f.state->window("side")->destroy();
  Reply reply = f.call("listen", json{{"event", "x"}, {"target", {{"kind", "Any"}}},
                                      {"handler", 1}},
                       "side");
  ASSERT_EQ(reply.kind, Reply::Kind::Failure);
  EXPECT_EQ(reply.failure, json("webview not found"));
  expect_null(f.call("emit", json{{"event", "x"}}));
  EXPECT_EQ(f.new_scripts("main"), std::vector<std::string>{});
  // Nothing was read from side before, so this covers its whole history: the refused listen wrote
  // no entry into a page either.
  EXPECT_EQ(f.new_scripts("side"), std::vector<std::string>{});
}

// With the pool down a handler must still reply; if it dropped the invocation, call would step the
// loop until its limit of 30 seconds.
TEST(EventCommands, AStoppedPoolAnswersAtOnce) {
  CommandsFixture f;
  f.pool.shutdown();
  for (const char* command : {"listen", "unlisten", "emit", "emit_to"}) {
    SCOPED_TRACE(command);
    // One body that has the arguments of all four commands, so an argument error can't take the
    // place of the pool's.
    Reply reply = f.call(command, json{{"event", "x"}, {"eventId", 1}, {"handler", 1},
                                       {"target", {{"kind", "Any"}}}});
    ASSERT_EQ(reply.kind, Reply::Kind::Failure);
    EXPECT_EQ(reply.failure, json("the worker pool has shut down"));
  }
}

}  // namespace
}  // namespace keymoor::plugins
