// Drives the Win32 shell through its interfaces under Wine and prints key=value lines on
// standard error for shell_test.sh: the loop (posting from other threads, quit, posting after
// the end), monitors and frames, native windows (size, place, events, closing) and, last,
// create_window without a web view runtime, whose dialog the script answers.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell.h"
#include "platform/windows/system/text.h"
#include "platform/windows/window/window.h"

namespace {

using keymoor::platform::LogicalPosition;
using keymoor::platform::LogicalSize;
using keymoor::platform::Shell;
using keymoor::platform::Theme;
using keymoor::platform::WindowDescription;
using keymoor::platform::WindowEvent;
using keymoor::platform::windows::create_native_window;
using Kind = keymoor::platform::WindowEvent::Kind;

// Flushed line by line, so that a line such as dialog=showing is out before the next step, which
// may block.
void say(const std::string& key, const std::string& value) {
  std::fprintf(stderr, "%s=%s\n", key.c_str(), value.c_str());
  std::fflush(stderr);
}
// Takes flags as well: a bool prints as 1 or 0, and callers pass -1 where the query itself failed.
void say(const std::string& key, long long value) { say(key, std::to_string(value)); }

// Fits any result that tests true on success and otherwise carries an error with a message.
template <class T>
std::string error_of(const T& result) {
  return result ? std::string("none") : result.error().message;
}

// --- The loop

constexpr int kOrderedTasks = 200;
constexpr int kRacerBacklog = 32;  // the racer waits while this many of its tasks are queued

// The plain members belong to the main thread and are read at the end of wmain. The atomic ones
// are shared between the racer and the tasks that the loop runs for it. Tasks keep references to
// the record, so it has to outlive the loop.
struct LoopRecord {
  std::vector<int> order;   // main thread only
  bool all_on_main = true;  // main thread only
  int ready_calls = 0;
  std::atomic<int> racer_accepted{0};
  std::atomic<int> racer_ran{0};
  std::atomic<int> racer_destroyed{0};
  std::atomic<int> racer_ran_twice{0};
  std::atomic<bool> racer_accepted_after_refusal{false};
};

// Counts the end of one posted task. The task's closure holds the token through a shared pointer,
// so copies of the closure share it and the destructor runs once, when the last copy is gone.
class RacerToken {
 public:
  explicit RacerToken(LoopRecord& record) : record_(record) {}
  ~RacerToken() { ++record_.racer_destroyed; }
  RacerToken(const RacerToken&) = delete;
  RacerToken& operator=(const RacerToken&) = delete;

 private:
  LoopRecord& record_;
};

// Posts until the shell refuses, so that some posts meet quit() from the main thread.
void race(Shell& shell, LoopRecord& record) {
  for (;;) {
    // The accepted count goes up only after post returns, so a task may already have run by then
    // and the difference can briefly be negative; it must stay signed.
    if (record.racer_accepted - record.racer_ran >= kRacerBacklog) {
      // Queued tasks stop running at quit(); an empty task still finds out when that was.
      if (!shell.post([] {})) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    auto token = std::make_shared<RacerToken>(record);
    // Shared by all copies of the closure, so a second run is noticed whichever copy it happens
    // in: exchange returns true from the second call on.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    const bool accepted = shell.post([&record, token, ran] {
      if (ran->exchange(true)) ++record.racer_ran_twice;
      ++record.racer_ran;
    });
    // From here the closure alone keeps the token alive. If the post was refused and the closure
    // is gone, this destroys the token, which is then counted as destroyed but not as accepted.
    token.reset();
    if (!accepted) break;
    ++record.racer_accepted;
  }
  // Once refused, always refused.
  for (int i = 0; i < 100; ++i) {
    if (shell.post([] {})) record.racer_accepted_after_refusal = true;
  }
}

// --- Windows

struct Recorder {
  std::vector<WindowEvent> events;
  // Read at each close request, so a check can change the answer between two closes of the same
  // window.
  bool prevent_close = false;
  int count(Kind kind) const {
    int n = 0;
    for (const WindowEvent& event : events) n += event.kind == kind ? 1 : 0;
    return n;
  }
  // The pointer leads into the events vector and is good only until the next event is recorded, so
  // use it before sending the window anything else.
  const WindowEvent* last(Kind kind) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->kind == kind) return &*it;
    }
    return nullptr;
  }
};

WindowDescription describe(Recorder& recorder, LogicalSize size, bool resizable,
                           std::optional<LogicalPosition> position) {
  WindowDescription description;
  description.label = "probe";
  description.title = "Keymoor \xE2\x80\x94 Probe";  // an em dash: the title crosses UTF-16
  description.inner_size = size;
  description.resizable = resizable;
  description.position = position;
  // Keeps a reference to the recorder, which therefore has to outlive the window; callers declare
  // it first, as even destroying the window may report events. The answer to a close request is
  // filled in before the copy is stored.
  description.on_event = [&recorder](WindowEvent& event) {
    if (event.kind == Kind::CloseRequested) event.prevent_close = recorder.prevent_close;
    recorder.events.push_back(event);
  };
  return description;
}

void check_geometry() {
  struct Case {
    const char* name;
    LogicalSize size;
    bool resizable;
    std::optional<LogicalPosition> position;
  };
  // One resizable window with its place left to the system, and one of fixed size at a given
  // position. A failure is printed under the case's key and the next case still runs.
  const Case cases[] = {
      {"main", {1200, 800}, true, std::nullopt},
      {"fixed", {640, 480}, false, LogicalPosition{100, 50}},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    auto window = create_native_window(describe(recorder, c.size, c.resizable, c.position));
    const std::string key = std::string("geometry.") + c.name;
    if (!window) {
      say(key + ".error", window.error().message);
      continue;
    }
    auto inner = (*window)->inner_size();
    auto outer = (*window)->outer_position();
    auto flags = (*window)->flags();
    auto scale = (*window)->scale_factor();
    say(key + ".inner", inner ? std::to_string(inner->width) + "x" + std::to_string(inner->height)
                              : inner.error().message);
    say(key + ".outer_position",
        outer ? std::to_string(outer->x) + "," + std::to_string(outer->y) : outer.error().message);
    say(key + ".resizable", flags ? flags->resizable : -1);
    say(key + ".maximizable", flags ? flags->maximizable : -1);
    say(key + ".scale", scale ? std::to_string(*scale) : scale.error().message);
  }
}

// The steps share one window and its recorder, so event counts add up from step to step. Closing
// comes last because it destroys the window that the other steps need.
void check_window_life() {
  Recorder recorder;
  auto created = create_native_window(describe(recorder, {800, 600}, true, std::nullopt));
  if (!created) {
    say("window.error", created.error().message);
    return;
  }
  std::unique_ptr<keymoor::platform::windows::Win32Window> window = std::move(*created);
  // Kept apart from the object so that Windows itself can be asked later whether the window still
  // exists.
  HWND hwnd = window->handle();
  auto title = window->title();
  say("window.title", title ? *title : title.error().message);
  say("window.visible_at_start", window->flags() ? window->flags()->visible : -1);
  say("window.hide", error_of(window->hide()));
  say("window.visible_after_hide", window->flags() ? window->flags()->visible : -1);
  say("window.show", error_of(window->show()));
  say("window.visible_after_show", window->flags() ? window->flags()->visible : -1);
  // Three answers: 1 when the window got the foreground, 0 when it was refused, -1 when the call
  // failed.
  auto foreground = window->set_foreground();
  say("window.set_foreground", foreground ? *foreground : -1);
  say("window.focused", window->flags() ? window->flags()->focused : -1);
  say("window.focused_events", recorder.count(Kind::Focused) > 0);
  say("window.evaluate_script", error_of(window->evaluate_script("1")));

  // Geometry changes become events carrying what the queries answer.
  MoveWindow(hwnd, 30, 40, 700, 500, TRUE);
  // MoveWindow delivers its messages to a window of the same thread before it returns, so both
  // events are already recorded.
  const WindowEvent* resized = recorder.last(Kind::Resized);
  const WindowEvent* moved = recorder.last(Kind::Moved);
  auto inner = window->inner_size();
  auto position = window->inner_position();
  // Compared with the queries and not with 700 x 500 at 30, 40, because those numbers describe the
  // outer frame while the events carry the client area.
  say("window.resized_matches", resized && inner && resized->size == *inner);
  say("window.moved_matches", moved && position && moved->position == *position);

  // The theme follows the user's choice; only a change is reported.
  HKEY key = nullptr;
  const wchar_t* personalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  DWORD before = 1;
  DWORD size = sizeof(before);
  // Remembers whether the value existed at all, so that the user's setting can be put back as it
  // was, by deletion if there was none.
  const bool had_value = RegGetValueW(HKEY_CURRENT_USER, personalize, L"AppsUseLightTheme",
                                      RRF_RT_REG_DWORD, nullptr, &before, &size) == ERROR_SUCCESS;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, personalize, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) == ERROR_SUCCESS) {
    const DWORD dark = 0;
    RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dark),
                   sizeof(dark));
    // Asked before any WM_SETTINGCHANGE is sent, so the answer cannot depend on that message.
    auto theme = window->theme();
    say("window.theme_dark",
        theme ? (*theme == Theme::Dark ? "dark" : "light") : theme.error().message);
    // Starting from a light theme, the first message turns it dark and should count as one event;
    // the second finds nothing changed and should add none.
    SendMessageW(hwnd, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
    SendMessageW(hwnd, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
    const WindowEvent* changed = recorder.last(Kind::ThemeChanged);
    say("window.theme_events", recorder.count(Kind::ThemeChanged));
    say("window.theme_event_dark", changed != nullptr && changed->theme == Theme::Dark);
    if (had_value) {
      RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&before), sizeof(before));
    } else {
      RegDeleteValueW(key, L"AppsUseLightTheme");
    }
    RegCloseKey(key);
  }

  // A menu bar: its items reach the handler by their ids, the page below it shrinks, and
  // removing it takes it off the window.
  {
    keymoor::platform::MenuItem lock;
    lock.id = "lock";
    lock.text = "&Lock";
    lock.accelerator = "CmdOrCtrl+L";
    keymoor::platform::MenuItem file;
    file.kind = keymoor::platform::MenuItemKind::Submenu;
    file.id = "file";
    file.text = "&File";
    // Items are copied into their parent, so each must be complete before it is added: the entry
    // first, then the submenu, then the bar.
    file.children.push_back(lock);
    keymoor::platform::MenuDescription bar;
    bar.items.push_back(file);
    // The handler writes here by reference, so the menu is taken off again before this block ends.
    // The starting text shows up in the output if the handler is never called.
    std::string picked = "nothing";
    auto without_bar = window->webview_bounds();
    say("menu.set", error_of(window->set_menu(bar, [&](std::string_view id) { picked = id; })));
    HMENU menu = GetMenu(hwnd);
    HMENU file_menu = menu != nullptr ? GetSubMenu(menu, 0) : nullptr;
    wchar_t text[64] = {};
    if (file_menu != nullptr) GetMenuStringW(file_menu, 0, text, 64, MF_BYPOSITION);
    std::string shown = keymoor::platform::windows::narrow(text);
    // Win32 menus separate the label from the shortcut with a tab, which is written out as a
    // visible \t to keep the output line easy to compare.
    if (auto tab = shown.find('\t'); tab != std::string::npos) shown.replace(tab, 1, "\\t");
    say("menu.item_text", shown);
    if (file_menu != nullptr) {
      // The command number is read back from the menu, since the description names items only by
      // text ids. Sending it with a zero high word is how Windows reports a menu choice.
      const UINT command = GetMenuItemID(file_menu, 0);
      SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    }
    say("menu.picked", picked);
    auto with_bar = window->webview_bounds();
    // The bar's height depends on the system, so only the loss of height is checked; the width
    // test rules out an empty area.
    say("menu.page_below_bar",
        without_bar && with_bar && with_bar->size.height < without_bar->size.height &&
            with_bar->size.width > 0);
    say("menu.remove", error_of(window->set_menu(std::nullopt, nullptr)));
    say("menu.removed", GetMenu(hwnd) == nullptr);
  }

  // A close that the handler prevents keeps the window; one that it allows destroys it.
  recorder.prevent_close = true;
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  say("close.prevented.requests", recorder.count(Kind::CloseRequested));
  // Asks both the object and Windows, since either could lose the window without the other.
  say("close.prevented.alive", window->alive() && IsWindow(hwnd));
  recorder.prevent_close = false;
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  // The count includes the prevented request above, so the two closes together should give 2.
  say("close.allowed.requests", recorder.count(Kind::CloseRequested));
  say("close.allowed.destroyed_events", recorder.count(Kind::Destroyed));
  say("close.allowed.alive", window->alive());
  say("close.allowed.native_exists", IsWindow(hwnd) != FALSE);
  // The object outlives its native window here; these two lines print how its methods answer in
  // that state.
  say("close.allowed.inner_size", error_of(window->inner_size()));
  say("close.allowed.show", error_of(window->show()));

  // Dropping the object of a live window destroys it without asking anyone.
  Recorder dropped_recorder;
  auto dropped = create_native_window(describe(dropped_recorder, {400, 300}, true, std::nullopt));
  if (dropped) {
    // Taken before the reset, after which there is no object left to ask.
    HWND dropped_hwnd = (*dropped)->handle();
    dropped->reset();
    say("drop.native_exists", IsWindow(dropped_hwnd) != FALSE);
    say("drop.close_requests", dropped_recorder.count(Kind::CloseRequested));
    say("drop.destroyed_events", dropped_recorder.count(Kind::Destroyed));
  }
}

void check_monitors(Shell& shell) {
  auto monitors = shell.monitors();
  say("monitors.count", monitors ? static_cast<long long>(monitors->size()) : -1);
  auto primary = shell.primary_monitor();
  // Two layers: the query can fail, or succeed and find no primary monitor. The second case prints
  // an error of "none" below.
  if (primary && *primary) {
    const auto& m = **primary;
    auto rect = [](const keymoor::platform::PhysicalRect& r) {
      return std::to_string(r.position.x) + "," + std::to_string(r.position.y) + "," +
             std::to_string(r.size.width) + "," + std::to_string(r.size.height);
    };
    say("primary.bounds", rect(m.bounds));
    say("primary.work_area", rect(m.work_area));
    say("primary.scale", std::to_string(m.scale_factor));
    say("primary.named", m.name.has_value() && !m.name->empty());
    // The primary monitor is expected first in the list and equal to the separate query's answer
    // in every field.
    say("primary.listed", monitors && !monitors->empty() && (*monitors)[0] == m);
  } else {
    say("primary.error", primary ? "none" : primary.error().message);
  }
  auto frame = shell.decoration_frame(1.0);
  if (frame) {
    say("frame.1.top", frame->top);
    say("frame.1.sides", frame->left > 0 && frame->right > 0 && frame->bottom > 0);
  }
  auto cursor = shell.cursor_position();
  say("cursor", error_of(cursor));
}

}  // namespace

// Returns 2 only when there is no shell to probe. Otherwise the status is 0 whatever the checks
// found, as the results are in the printed lines.
int wmain() {
  auto created = keymoor::platform::create_shell();
  if (!created) {
    say("shell.error", created.error().message);
    return 2;
  }
  Shell& shell = **created;
  say("main_thread", shell.on_main_thread());
  // Starts as true so that only a real answer from the other thread can turn it false; the join
  // makes it safe to read.
  bool off_main = true;
  std::thread([&] { off_main = shell.on_main_thread(); }).join();
  say("other_thread", off_main);

  LoopRecord record;
  // Declared outside the callback because both threads outlive it and are joined after the loop
  // has ended.
  std::thread poster;
  std::thread racer;
  // Blocks until quit and returns its argument, 7 here. The threads start from the ready callback,
  // so their posts come in while the shell is running.
  const int code = shell.run([&] {
    ++record.ready_calls;
    racer = std::thread([&] { race(shell, record); });
    poster = std::thread([&] {
      // All posted by one thread, so they must run in the order 0 to 199 even with the racer's
      // tasks mixed in between.
      for (int i = 0; i < kOrderedTasks; ++i) {
        shell.post([&record, &shell, i] {
          record.order.push_back(i);
          record.all_on_main = record.all_on_main && shell.on_main_thread();
        });
      }
      // Posted last by the same thread, so it runs after the ordered tasks. The checks create
      // windows and send them messages, which has to happen on the main thread.
      shell.post([&] {
        check_monitors(shell);
        check_geometry();
        check_window_life();
        say("dialog", "showing");
        WindowDescription description;
        description.label = "main";
        auto window = shell.create_window(std::move(description));
        say("create_window.error", window ? "none" : window.error().message);
        // Ends the loop from inside a task while the racer may still be posting, which is the
        // moment the race is about.
        shell.quit(7);
      });
    });
  });
  // The poster has nothing left to post, and the racer stops at its first refusal. Both must be
  // joined before the record is judged, and a thread still joinable at its destruction would end
  // the program.
  poster.join();
  racer.join();

  // The length is checked first and ends the loop below at once if it is wrong, so the index never
  // leaves the vector.
  bool in_order = static_cast<int>(record.order.size()) == kOrderedTasks;
  for (int i = 0; in_order && i < kOrderedTasks; ++i) in_order = record.order[i] == i;
  say("run.code", code);
  say("ready.calls", record.ready_calls);
  say("tasks.in_order", in_order);
  say("tasks.on_main", record.all_on_main);
  // The loop is over but the shell still exists; the post must be turned down, which prints 0.
  say("post_after_end", shell.post([] {}));
  say("race.accepted_after_refusal", record.racer_accepted_after_refusal.load());
  say("race.ran_twice", record.racer_ran_twice.load());
  // Every accepted task was either run or dropped, and destroyed exactly once either way (as
  // was the refused one that may have ended the race).
  const int destroyed = record.racer_destroyed.load();
  const int accepted = record.racer_accepted.load();
  say("race.accepted", accepted);
  // With 500 accepted tasks, 501 destroyed means that the race ended on a refused task with a
  // token, 500 that an empty one found the refusal. Fewer may have run, since tasks still queued
  // at quit are dropped.
  say("race.all_accounted",
      (destroyed == accepted || destroyed == accepted + 1) && record.racer_ran.load() <= accepted);
  return 0;
}
