/*
 * Drives the window and webview commands through the registry against fake windows and monitors,
 * and compares the replies as exact text. A test usually goes through `call`, in which `start`
 * runs the handler on the test thread with a `ReplyBox` as its reply path, and `finish` steps the
 * fake event loop until an answer lands. The answer may come during the dispatch, or later from a
 * loop task that a worker posted. The fixture keeps the boxes, and its destructor counts their
 * replies after the pool and the loop have finished. The last tests destroy windows, end the loop
 * or shut down the pool at chosen points around `start`.
 */
#include "plugins/window/window_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridge/dispatch/arguments.h"
#include "bridge/dispatch/async_command.h"
#include "plugins/webview/webview_commands.h"
#include "support/app_fixture.h"

namespace keymoor::plugins {
namespace {

using namespace keymoor::bridge;

using nlohmann::json;

// A reply as text: the JSON text of a success, "error: " + the text of a failure.
std::string reply_text(const Reply& reply) {
  // The JSON text is passed on unparsed, so the comparisons also fix member order and number
  // format: `1.0` would not match `1`.
  switch (reply.kind) {
    case Reply::Kind::Json: return reply.json;
    case Reply::Kind::Bytes: return "bytes";
    // A string failure loses its JSON quotes, giving `error: window not found`; a failure of
    // another JSON type is shown as its dump.
    case Reply::Kind::Failure:
      return "error: " + (reply.failure.is_string() ? reply.failure.get<std::string>()
                                                     : reply.failure.dump());
  }
  return "unreachable";
}

// Collects the replies of one invocation, from whichever thread sends them.
class ReplyBox {
 public:
  // The returned function holds a plain pointer to this box, so the box must outlive its last
  // copy. Replies are appended rather than overwritten, so a second answer to the same invocation
  // shows up as a count of 2.
  ReplyPath path() {
    return [this](Reply reply) {
      std::lock_guard lock(mutex_);
      replies_.push_back(reply_text(reply));
      arrived_.notify_all();
    };
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return replies_.size();
  }
  // Returns a copy made under the lock, so the caller can keep the text while another thread
  // appends; nullopt means that nothing has arrived yet.
  std::optional<std::string> first() {
    std::lock_guard lock(mutex_);
    if (replies_.empty()) return std::nullopt;
    return replies_.front();
  }
  // The wait is bounded to 1 ms because the reply may depend on a loop task that only the waiting
  // thread can run. Waiting here without a limit would then block forever.
  void wait_briefly() {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::milliseconds(1), [this] { return !replies_.empty(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> replies_;
};

// The first monitor comes from the application fixture; the constructor below only adds the
// second.
const std::string kMonitor1 =
    R"({"name":"Fake 1","size":{"width":1920,"height":1080},"position":{"x":0,"y":0},)"
    R"("workArea":{"position":{"x":0,"y":0},"size":{"width":1920,"height":1040}},"scaleFactor":1.0})";
// Must match the monitor that the constructor adds. Its missing name has to appear as `null`, and
// its work area starts 40 below the top edge: -200 + 40 = -160, and 1440 - 40 = 1400.
const std::string kMonitor2 =
    R"({"name":null,"size":{"width":2560,"height":1440},"position":{"x":1920,"y":-200},)"
    R"("workArea":{"position":{"x":1920,"y":-160},"size":{"width":2560,"height":1400}},"scaleFactor":1.5})";

class WindowCommands : public ::testing::Test {
 protected:
  WindowCommands() {
    register_window_commands(registry, pool, fixture.application);
    register_webview_commands(registry, pool, fixture.application);
    // Appended after the fixture's own monitor, so this one has index 1. Its negative y and
    // fractional scale differ from the first, which makes a mix-up of the two visible.
    fixture.state->monitors.push_back(platform::Monitor{
        .name = std::nullopt,
        .bounds = {{1920, -200}, {2560, 1440}},
        .work_area = {{1920, -160}, {2560, 1400}},
        .scale_factor = 1.5});
    fixture.state->cursor = {12.5, -3.25};
    // The dash in the title is not ASCII, so the title test also covers how such text is written
    // into the JSON reply.
    main_window = open_window("main", "Keymoor — Password Manager");
    main_window->client = {{100, 50}, {1200, 800}};
  }

  // Every invocation got exactly one reply once all workers and loop tasks are done.
  ~WindowCommands() override {
    // The order matters: a worker may still post a loop task, so the workers end first and the
    // loop then runs or drops what they queued. Counting earlier could find a box still empty.
    // Tests that have already shut down the pool or ended the loop come through here too, so both
    // calls must tolerate being repeated.
    pool.shutdown();
    fixture.shell.run_until_idle();
    // Zero means a lost reply and two a duplicate; either fails here even if the test itself never
    // looked at the box.
    for (const auto& box : boxes) EXPECT_EQ(box->count(), 1u);
  }

  testing::FakeWindow* open_window(const std::string& label, std::string title) {
    platform::WindowDescription description;
    description.label = label;
    description.title = std::move(title);
    // Passes the fake's events on to the application under this label, which is how the
    // application hears of a later `destroy`. The label is captured by value because the event can
    // come long after this function has returned.
    description.on_event = [this, label](platform::WindowEvent& event) {
      fixture.application.handle_window_event(label, event);
    };
    auto created = fixture.shell.create_window(std::move(description));
    EXPECT_TRUE(created.has_value());
    EXPECT_TRUE(fixture.application.add_window(std::move(*created)).has_value());
    // The window itself has been moved into the application, so the fake is looked up by label in
    // the shared state. The caller does not own the pointer.
    return fixture.state->window(label);
  }

  // Dispatches the command as the calling window `caller` (whose web view has its label).
  std::shared_ptr<ReplyBox> start(std::string_view full_name, InvokeBody body,
                                  const std::string& caller = "main") {
    auto box = std::make_shared<ReplyBox>();
    // Stored before the handler runs, so the box stays alive for late replies and is counted by
    // the destructor even when a test never calls `finish`.
    boxes.push_back(box);
    const CommandHandler* handler = registry.find(full_name);
    EXPECT_NE(handler, nullptr) << full_name;
    // An unregistered command yields an empty box; `finish` on it runs to its deadline and gives
    // "no reply".
    if (handler == nullptr) return box;
    EXPECT_EQ(handler->execution, Execution::Async);
    Invocation invocation;
    invocation.window_label = caller;
    invocation.webview_label = caller;
    // Only the part after the bar is the command's own name: `plugin:window|title` becomes
    // `title`, the form that argument errors quote.
    invocation.command = std::string(full_name.substr(full_name.find('|') + 1));
    invocation.body = std::move(body);
    invocation.reply = box->path();
    // Runs on the test thread, so a reply given during the dispatch is already in the box when
    // `start` returns.
    handler->run(std::move(invocation));
    return box;
  }

  // Steps the loop until the reply is there.
  std::string finish(const std::shared_ptr<ReplyBox>& box) {
    // The deadline turns a lost reply into a failed comparison with "no reply" instead of a
    // hanging test run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Stepping the loop and waiting must alternate: the worker may post its task after a step has
    // found the loop idle, and the next round picks it up.
    while (box->count() == 0 && std::chrono::steady_clock::now() < deadline) {
      fixture.shell.run_until_idle();
      box->wait_briefly();
    }
    return box->first().value_or("no reply");
  }

  std::string call(std::string_view full_name, InvokeBody body = json::object(),
                   const std::string& caller = "main") {
    return finish(start(full_name, std::move(body), caller));
  }

  // Members are destroyed in reverse order, so the pool goes before the application and the shell
  // that its jobs use.
  testing::AppFixture fixture;
  WorkerPool pool{2};
  CommandRegistry registry;
  testing::FakeWindow* main_window = nullptr;
  std::vector<std::shared_ptr<ReplyBox>> boxes;
};

// Commands that accept an optional `label` and need no other argument, so one loop can call them
// all with the same bodies. `monitor_from_point` takes a label too, but is left out because it
// requires `x` and `y`.
constexpr std::string_view kLabelledCommands[] = {
    "plugin:window|inner_position",   "plugin:window|outer_position",
    "plugin:window|inner_size",       "plugin:window|outer_size",
    "plugin:window|scale_factor",     "plugin:window|cursor_position",
    "plugin:window|current_monitor",  "plugin:window|primary_monitor",
    "plugin:window|available_monitors", "plugin:window|title",
    "plugin:window|theme",            "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top", "plugin:window|is_closable",
    "plugin:window|is_decorated",     "plugin:window|is_enabled",
    "plugin:window|is_focused",       "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",   "plugin:window|is_maximized",
    "plugin:window|is_minimizable",   "plugin:window|is_minimized",
    "plugin:window|is_resizable",     "plugin:window|is_visible",
    "plugin:webview|webview_position", "plugin:webview|webview_size",
};

TEST_F(WindowCommands, AnswerInTheirShapesAndMemberOrder) {
  struct Row {
    std::string_view command;
    std::string expected;
  };
  // The outer values add the fake's frame to the client area of 1200 by 800 at (100, 50): 8 on the
  // left, right and bottom and 31 on top give (92, 19) and 1216 by 839. The web view's position is
  // (0, 0) because it is measured inside the window. The rows share one window, so those after
  // `internal_toggle_maximize` run with it maximized.
  const std::vector<Row> rows = {
      {"plugin:window|inner_position", R"({"x":100,"y":50})"},
      {"plugin:window|outer_position", R"({"x":92,"y":19})"},
      {"plugin:window|inner_size", R"({"width":1200,"height":800})"},
      {"plugin:window|outer_size", R"({"width":1216,"height":839})"},
      {"plugin:window|scale_factor", "1.0"},
      {"plugin:window|cursor_position", R"({"x":12.5,"y":-3.25})"},
      {"plugin:window|current_monitor", kMonitor1},
      {"plugin:window|primary_monitor", kMonitor1},
      {"plugin:window|available_monitors", "[" + kMonitor1 + "," + kMonitor2 + "]"},
      {"plugin:window|title", "\"Keymoor — Password Manager\""},
      {"plugin:window|theme", "\"light\""},
      {"plugin:window|get_all_windows", R"(["main"])"},
      {"plugin:window|is_resizable", "true"},
      {"plugin:window|internal_toggle_maximize", "null"},
      {"plugin:webview|webview_position", R"({"x":0,"y":0})"},
      {"plugin:webview|webview_size", R"({"width":1200,"height":800})"},
      {"plugin:webview|get_all_webviews", R"([{"window_label":"main","label":"main"}])"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    EXPECT_EQ(call(row.command), row.expected);
  }
}

TEST_F(WindowCommands, PrimaryMonitorFollowsTheShellAndMayBeMissing) {
  // The value is an index into the two monitors: 1 is the added one, and 2 is just past the end
  // and must give `null` rather than an error.
  fixture.state->primary_monitor = 1;
  EXPECT_EQ(call("plugin:window|primary_monitor"), kMonitor2);
  fixture.state->primary_monitor = 2;
  EXPECT_EQ(call("plugin:window|primary_monitor"), "null");
}

TEST_F(WindowCommands, LabelNamesTheCallerOrAnotherWindow) {
  testing::FakeWindow* second = open_window("second", "Second");
  // Position, size and the resizable flag all differ from `main`, so an answer about the wrong
  // window cannot pass.
  second->client = {{7, 9}, {300, 200}};
  second->state_flags.resizable = false;
  struct Row {
    std::string_view name;
    json body;
    std::optional<std::string_view> error;  // nullopt: the same answer as for the caller
  };
  // A missing or null label means the calling window. A given one must match exactly, including
  // letter case.
  const std::vector<Row> rows = {
      {"absent", json::object(), std::nullopt},
      {"null body", json(nullptr), std::nullopt},
      {"null", json{{"label", nullptr}}, std::nullopt},
      {"empty", json{{"label", ""}}, std::nullopt},
      {"main", json{{"label", "main"}}, std::nullopt},
      {"other letter case", json{{"label", "Main"}}, "not found"},
      {"unknown", json{{"label", "nope"}}, "not found"},
  };
  for (std::string_view command : kLabelledCommands) {
    SCOPED_TRACE(command);
    const bool webview = command.starts_with("plugin:webview|");
    // Read afresh for each command because `internal_toggle_maximize` changes the window. It
    // reaches `main` seven times here: this call, five rows without an error and the call from
    // `second`. The later `is_maximized` therefore sees a flag that has flipped an odd number of
    // times.
    const std::string own = call(command, json::object());
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const std::string expected =
          row.error ? (webview ? "error: webview not found" : "error: window not found") : own;
      EXPECT_EQ(call(command, row.body), expected);
    }
    // Asked from the other window with the label "main", the answer is still about `main`.
    EXPECT_EQ(call(command, json{{"label", "main"}}, "second"), own);
  }
  // And a label reaches the window it names.
  const std::vector<std::pair<std::string_view, std::string_view>> others = {
      {"plugin:window|title", "\"Second\""},
      {"plugin:window|inner_position", R"({"x":7,"y":9})"},
      {"plugin:window|is_resizable", "false"},
      {"plugin:webview|webview_size", R"({"width":300,"height":200})"},
  };
  // Reaches the second window both ways, by its label from `main` and as the caller without a
  // label.
  for (const auto& [command, expected] : others) {
    SCOPED_TRACE(command);
    EXPECT_EQ(call(command, json{{"label", "second"}}), expected);
    EXPECT_EQ(call(command, json::object(), "second"), expected);
  }
  EXPECT_EQ(call("plugin:window|get_all_windows"), R"(["main","second"])");
  EXPECT_EQ(call("plugin:webview|get_all_webviews"),
            R"([{"window_label":"main","label":"main"},{"window_label":"second","label":"second"}])");
}

TEST_F(WindowCommands, ArgumentErrorsComeBeforeTheCommandDoesAnything) {
  struct Row {
    std::string_view command;
    InvokeBody body;
    std::string_view expected;
  };
  // Arguments are checked in the order label, `x`, `y`, and the first bad one is reported: with
  // label `false`, a string `x` and no `y`, the error names the label. Numeric strings are not
  // converted, and a bytes payload is refused even when it has no bytes.
  const std::vector<Row> rows = {
      {"plugin:window|title", json{{"label", 5}},
       "error: invalid args `label` for command `title`: type must be string, but is number"},
      {"plugin:window|title", Bytes{1, 2, 3},
       "error: invalid args `label` for command `title`: command title expected a value for key "
       "label but the IPC call used a bytes payload"},
      {"plugin:webview|webview_size", json{{"label", json::array()}},
       "error: invalid args `label` for command `webview_size`: type must be string, but is "
       "array"},
      {"plugin:window|monitor_from_point", json{{"y", 1}},
       "error: invalid args `x` for command `monitor_from_point`: command monitor_from_point "
       "missing required key x"},
      {"plugin:window|monitor_from_point", json{{"x", 1}, {"y", "2"}},
       "error: invalid args `y` for command `monitor_from_point`: type must be number, but is "
       "string"},
      {"plugin:window|monitor_from_point", json{{"label", false}, {"x", "1"}},
       "error: invalid args `label` for command `monitor_from_point`: type must be string, but "
       "is boolean"},
      {"plugin:window|monitor_from_point", Bytes{},
       "error: invalid args `label` for command `monitor_from_point`: command "
       "monitor_from_point expected a value for key label but the IPC call used a bytes "
       "payload"},
      {"plugin:window|internal_toggle_maximize", json{{"label", 1.5}},
       "error: invalid args `label` for command `internal_toggle_maximize`: type must be "
       "string, but is number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    std::shared_ptr<ReplyBox> box = start(row.command, row.body);
    // Answered within the dispatch: no worker and no loop step was needed.
    ASSERT_EQ(box->count(), 1u);
    EXPECT_EQ(box->first(), row.expected);
  }
  // Lets a toggle that was wrongly queued take effect before the flag is checked.
  fixture.shell.run_until_idle();
  EXPECT_FALSE(main_window->state_flags.maximized);
}

TEST_F(WindowCommands, CommandsWithoutLabelIgnoreThePayload) {
  // The first two bodies are ones that a command with a label would refuse; here they must change
  // nothing.
  for (const InvokeBody& body :
       {InvokeBody(json{{"label", 5}}), InvokeBody(Bytes{1}), InvokeBody(json(nullptr))}) {
    EXPECT_EQ(call("plugin:window|get_all_windows", body), R"(["main"])");
    EXPECT_EQ(call("plugin:webview|get_all_webviews", body),
              R"([{"window_label":"main","label":"main"}])");
  }
}

TEST_F(WindowCommands, MonitorFromPoint) {
  struct Row {
    std::string_view name;
    json body;
    std::string expected;
  };
  // Left and top edges belong to a monitor, right and bottom edges do not. So x = 1919.5 is on the
  // first and 1920 on the second, while 4480 = 1920 + 2560 is on neither. The row with -0.5 fails
  // if coordinates are truncated to 0 first. An unknown label is an error even though the point
  // (0, 0) lies on a monitor.
  const std::vector<Row> rows = {
      {"inside the first", json{{"x", 10}, {"y", 10}}, kMonitor1},
      {"fractions inside the first", json{{"x", 1919.5}, {"y", 1079.9}}, kMonitor1},
      {"left edge of the second", json{{"x", 1920}, {"y", 0}}, kMonitor2},
      {"above the first, inside the second", json{{"x", 2000.25}, {"y", -200}}, kMonitor2},
      {"above the first only", json{{"x", 100}, {"y", -1}}, "null"},
      {"right of everything", json{{"x", 4480}, {"y", 0}}, "null"},
      {"below the first", json{{"x", 0}, {"y", 1080}}, "null"},
      {"left of everything", json{{"x", -0.5}, {"y", 0}}, "null"},
      {"with a label", json{{"label", "main"}, {"x", 3000}, {"y", 1000}}, kMonitor2},
      {"with an unknown label", json{{"label", "x"}, {"x", 0}, {"y", 0}},
       "error: window not found"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(call("plugin:window|monitor_from_point", row.body), row.expected);
  }
}

TEST_F(WindowCommands, BooleanGettersReadTheirOwnFlag) {
  struct Getter {
    std::string_view command;
    bool platform::WindowFlags::*flag;
  };
  const std::vector<Getter> getters = {
      {"is_always_on_top", &platform::WindowFlags::always_on_top},
      {"is_closable", &platform::WindowFlags::closable},
      {"is_decorated", &platform::WindowFlags::decorated},
      {"is_enabled", &platform::WindowFlags::enabled},
      {"is_focused", &platform::WindowFlags::focused},
      {"is_fullscreen", &platform::WindowFlags::fullscreen},
      {"is_maximizable", &platform::WindowFlags::maximizable},
      {"is_maximized", &platform::WindowFlags::maximized},
      {"is_minimizable", &platform::WindowFlags::minimizable},
      {"is_minimized", &platform::WindowFlags::minimized},
      {"is_resizable", &platform::WindowFlags::resizable},
      {"is_visible", &platform::WindowFlags::visible},
  };
  const platform::WindowFlags defaults;
  // One flag at a time differs from the defaults, and all twelve getters are read each time, 144
  // calls in all. A getter that reads a neighbour's flag fails even when both flags have the same
  // default.
  for (const Getter& flipped : getters) {
    SCOPED_TRACE(flipped.command);
    // Undoes the previous round's flip, so that exactly one flag differs.
    main_window->state_flags = defaults;
    main_window->state_flags.*flipped.flag = !(defaults.*flipped.flag);
    for (const Getter& getter : getters) {
      SCOPED_TRACE(getter.command);
      EXPECT_EQ(call("plugin:window|" + std::string(getter.command)),
                (main_window->state_flags.*getter.flag) ? "true" : "false");
    }
  }
}

TEST_F(WindowCommands, ToggleMaximizeOnlyWhenResizable) {
  struct Row {
    bool resizable;
    bool maximized;
    std::optional<std::string_view> call;  // what the window was asked, if anything
    bool maximized_after;
  };
  const std::vector<Row> rows = {
      {true, false, "maximize main", true},
      {true, true, "unmaximize main", false},
      {false, false, std::nullopt, false},
      {false, true, std::nullopt, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "resizable " << row.resizable << ", maximized "
                                      << row.maximized);
    // The flags are set directly on the fake, so the preparation does not go through the command
    // under test.
    main_window->state_flags.resizable = row.resizable;
    main_window->state_flags.maximized = row.maximized;
    // The call record is shared and keeps growing, so it is emptied to leave only what this row
    // causes.
    fixture.state->calls.clear();
    EXPECT_EQ(call("plugin:window|internal_toggle_maximize"), "null");
    EXPECT_EQ(main_window->state_flags.maximized, row.maximized_after);
    // The reply is `null` whether or not anything happened, so the record is what proves that a
    // window that cannot be resized was not asked at all.
    const std::vector<std::string> expected_calls =
        row.call ? std::vector<std::string>{std::string(*row.call)} : std::vector<std::string>{};
    EXPECT_EQ(fixture.state->calls, expected_calls);
  }
}

TEST_F(WindowCommands, RegisteredCommands) {
  const std::vector<std::string_view> other_commands = {"plugin:window|monitor_from_point",
                                                     "plugin:window|get_all_windows",
                                                     "plugin:webview|get_all_webviews"};
  std::size_t window_commands = 0;
  for (std::string_view name : kLabelledCommands) {
    if (name.starts_with("plugin:window|")) ++window_commands;
  }
  // The list holds 24 window commands; the 2 added are `monitor_from_point` and `get_all_windows`,
  // which are looked up below. A new labelled window command changes this sum.
  EXPECT_EQ(window_commands + 2, 26u);
  for (std::string_view name : other_commands) ASSERT_NE(registry.find(name), nullptr) << name;
  for (std::string_view name : {"plugin:webview|internal_toggle_devtools",
                                "plugin:window|set_title", "plugin:window|toggle_maximize"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(registry.find(name), nullptr);
  }
}

// --- Exactly one reply when things go away under a running command

TEST_F(WindowCommands, WindowDestroyedBeforeTheLoopTask) {
  struct Row {
    std::string_view command;
    json body;
    std::string caller;
    std::string_view expected;
  };
  const std::vector<Row> rows = {
      {"plugin:window|title", json{{"label", "second"}}, "main", "error: window not found"},
      {"plugin:window|inner_size", json::object(), "second", "error: window not found"},
      {"plugin:window|internal_toggle_maximize", json::object(), "second",
       "error: window not found"},
      {"plugin:webview|webview_size", json{{"label", "second"}}, "main",
       "error: webview not found"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    // The label can be used again in each round because the previous window of that name has been
    // destroyed. `main` stays open throughout, which keeps the loop from ending.
    testing::FakeWindow* second = open_window("second", "Second");
    std::shared_ptr<ReplyBox> box = start(row.command, row.body, row.caller);
    // The loop has not stepped since the command started, so its loop task cannot have run.
    second->destroy();
    EXPECT_EQ(finish(box), row.expected);
  }
  EXPECT_EQ(call("plugin:window|get_all_windows"), R"(["main"])");
}

TEST_F(WindowCommands, LoopEndedBeforeThePost) {
  // The loop is over before any command starts, so the failure arises when the task is posted.
  // `get_all_windows` is included to show that listing windows needs the loop as well.
  fixture.application.request_exit(0);
  EXPECT_EQ(fixture.shell.run_until_idle(), 0);
  for (std::string_view command :
       {"plugin:window|title", "plugin:window|get_all_windows", "plugin:webview|webview_size"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(call(command), "error: the event loop has ended");
  }
}

TEST_F(WindowCommands, LoopEndsWhileTheCommandRuns) {
  // Closing the last window ends the loop; whether the worker posts before or after that,
  // the loop never runs the task and the page still gets its one reply.
  std::shared_ptr<ReplyBox> box = start("plugin:window|title", json::object());
  // This is the only open window, so destroying it ends the loop, unlike the test above where
  // `main` remains.
  main_window->destroy();
  EXPECT_EQ(finish(box), "error: the event loop has ended");
}

TEST_F(WindowCommands, LoopDropsAQueuedTask) {
  auto box = std::make_shared<ReplyBox>();
  // This test does not use `start`, so it must add the box itself for the destructor to count its
  // reply.
  boxes.push_back(box);
  bool ran = false;
  // Posting straight from the test thread guarantees that the task is in the queue before the
  // window goes. Going through a worker, as in the previous test, would leave that order open.
  answer_on_loop(fixture.shell, box->path(), [&ran]() -> Result<nlohmann::ordered_json> {
    ran = true;
    return nlohmann::ordered_json(1);
  });
  // The task is queued; the last window closes and the loop ends with the task unrun.
  main_window->destroy();
  fixture.shell.run_until_idle();
  // The callback never ran, yet a reply arrived, so dropping the task must itself answer the page.
  EXPECT_FALSE(ran);
  EXPECT_EQ(box->first(), "error: the event loop has ended");
}

TEST_F(WindowCommands, PoolShutDown) {
  pool.shutdown();
  std::shared_ptr<ReplyBox> box = start("plugin:window|title", json::object());
  // With no worker left to take the job, the refusal has to come within the dispatch, so the loop
  // is not stepped here.
  ASSERT_EQ(box->count(), 1u);
  EXPECT_EQ(box->first(), "error: the worker pool has shut down");
}

}  // namespace
}  // namespace keymoor::plugins
