// What one call of each synchronous command costs the main thread when a page hands it about
// 1 MiB of arguments, shaped the worst way for that command (the most parts, the longest text,
// the largest menu the limits let a page hold), set against the cost of merely parsing that
// JSON text. Synchronous commands answer within the dispatch on the user-interface thread, so
// a command whose work grows faster than its input would hold the window still; each should
// stay within a small factor of the parse. The time of a call runs from the protocol request's
// arrival to its answer, decoding included, on the in-memory back end; the worker pool has
// finished with the call before (its arguments' release) when the next one starts. After the
// figures a table sums up: command, shape, time, ratio to the parse and the start of the answer.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "bridge/json_text.h"
#include "main/startup.h"
#include "support/app_fixture.h"
#include "window/main_window.h"

namespace keymoor {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr std::size_t kMiB = 1024 * 1024;
// The largest menu a page may hold: the menu object itself and as many items as fit beside it.
constexpr int kMenuItems = 4095;

// An application with the built-in plug-ins and the main window, on the in-memory back end.
class Bench {
 public:
  Bench() {
    (void)app_.application.start_bridge(diagnostics_).value();
    for (const app::Plugin& plugin : startup::built_in_plugins()) {
      if (plugin.initialize) (void)plugin.initialize(app_.application);
    }
    (void)window::create_main_window(app_.application).value();
  }

  platform::ProtocolRequest request(std::string_view command, const std::string& body) const {
    std::string uri = "ipc://localhost/";
    for (char c : command) {
      if (c == ':') uri += "%3A";
      else if (c == '|') uri += "%7C";
      else uri += c;
    }
    return platform::ProtocolRequest{
        .method = "POST",
        .uri = std::move(uri),
        .headers = {{"Content-Type", "application/json"},
                    {"Bridge-Invoke-Key", app_.application.invoke_key()},
                    {"Origin", "https://keymoor.example"},
                    {"Bridge-Callback", "3419823476"},
                    {"Bridge-Error", "118231"}},
        .body = std::vector<std::uint8_t>(body.begin(), body.end()),
        .read_body = {}};
  }

  // The reply as the page reads it: "ok " or "error " and the JSON text.
  std::string send(platform::ProtocolRequest request) {
    std::string answer = "no answer";
    app_.application.bridge()->on_protocol(
        "main", std::move(request), [&answer](platform::ProtocolResponse response) {
          const bool ok = std::ranges::any_of(response.headers, [](const auto& header) {
            return header.first == "Bridge-Response" && header.second == "ok";
          });
          answer = (ok ? "ok " : "error ") + std::string(response.body.text());
        });
    return answer;
  }

  std::string call(std::string_view command, const std::string& body) {
    return send(request(command, body));
  }

  // A call that must succeed, for setting things up; its answer parsed.
  json value(std::string_view command, const std::string& body) {
    std::string answer = call(command, body);
    if (!answer.starts_with("ok ")) {
      std::fprintf(stderr, "%.*s failed: %.200s\n", static_cast<int>(command.size()),
                   command.data(), answer.c_str());
      std::abort();
    }
    return json::parse(answer.substr(3));
  }

  // The records of the fake grow with every call: kept small between iterations.
  void forget_records() {
    app_.state->scripts.clear();
    app_.state->calls.clear();
  }

  // Waits until the worker pool has done everything handed to it so far (the release of the
  // last call's arguments above all), so that a call is timed alone: one task per thread, each
  // of which starts only once its thread is free, and none ends before all have started.
  void drain_workers() {
    bridge::WorkerPool& pool = app_.application.bridge()->workers();
    const auto threads = static_cast<std::ptrdiff_t>(pool.thread_count());
    auto all_started = std::make_shared<std::latch>(threads);
    for (std::size_t i = 0; i < pool.thread_count(); ++i) {
      (void)pool.submit([all_started] { all_started->arrive_and_wait(); });
    }
    all_started->wait();
  }

 private:
  testing::AppFixture app_;
  std::ostringstream diagnostics_;
};

// --- Argument shapes

std::string letters(std::size_t count, char letter = 'a') { return std::string(count, letter); }

// A list of `count` copies of `element` (a JSON text), under `key`, with `extra` members.
std::string list_of(std::string_view key, std::string_view element, std::size_t count,
                    std::string_view extra = {}) {
  std::string text = "{";
  text += extra;
  text += '"';
  text += key;
  text += "\":[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) text += ',';
    text += element;
  }
  text += "]}";
  return text;
}

// `count` copies so that the list comes to about 1 MiB.
std::size_t fill(std::string_view element) { return kMiB / (element.size() + 1); }

std::string mib_list(std::string_view key, std::string_view element, std::string_view extra = {}) {
  return list_of(key, element, fill(element), extra);
}

// 1 MiB of small values that the command does not read, beside the members it does.
std::string unread(std::string_view members = {}) {
  return mib_list("unread", "0", members.empty() ? std::string() : std::string(members) + ",");
}

std::string text_member(std::string_view key, std::size_t size, std::string_view extra = {}) {
  std::string text = "{";
  text += extra;
  text += '"';
  text += key;
  text += "\":\"";
  text += letters(size);
  text += "\"}";
  return text;
}

// A path of about 1 MiB made of `part` repeated, as a JSON string under `key`.
std::string path_member(std::string_view key, std::string_view part, std::string_view extra = {}) {
  std::string path;
  while (path.size() + part.size() <= kMiB) path += part;
  return "{" + std::string(extra) + "\"" + std::string(key) + "\":\"" + path + "\"}";
}

// 256 x 256 pixels: 262,144 byte values of "255", 1 MiB of text.
std::string pixels_object() {
  std::string text = R"({"width":256,"height":256,"rgba":[)";
  for (std::size_t i = 0; i < 256 * 256 * 4; ++i) {
    if (i != 0) text += ',';
    text += "255";
  }
  return text + "]}";
}

std::string pixels_member(std::string_view key, std::string_view extra = {}) {
  return "{" + std::string(extra) + "\"" + std::string(key) + "\":" + pixels_object() + "}";
}

// New menu items with `text_size` letters of text each, as the elements of `items`.
std::string new_items(int count, std::size_t text_size) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    if (i != 0) text += ',';
    text += R"({"kind":"MenuItem","id":"i)" + std::to_string(i) + R"(","text":")" +
            letters(text_size) + "\"}";
  }
  return text + "]";
}

// Items of ~1 MiB in all, as many as the limit on a page's menus lets in beside one menu.
std::string menu_sized_items() { return new_items(kMenuItems, kMiB / kMenuItems - 40); }

// --- What each case starts from

struct State {
  Bench bench;
  json menu;        // [rid, id] of a menu
  json item;        // [rid, id, kind] of an item in it
  json image;       // rid of an image
  json tray;        // [rid, id] of a tray icon
  // The arguments that made what a command with small arguments works on (a menu, an image):
  // the parse its figure is set against.
  std::string made_from;
  std::string last;  // the answer of the call before
};

void make_image(State& s) {
  s.made_from = pixels_object();
  s.image = s.bench.value("plugin:image|new", s.made_from);
}

std::string menu_members(const State& s);

// A menu holding the most items the limits allow; `item` is the last of them, an icon item.
void make_full_menu(State& s) {
  std::string items = menu_sized_items();
  items.erase(items.rfind(R"({"kind":"MenuItem")"));
  items += R"({"kind":"Icon","id":"last","text":"last"}])";
  s.made_from = R"({"kind":"Menu","options":{"items":)" + items + "}}";
  s.menu = s.bench.value("plugin:menu|new", s.made_from);
  s.item = s.bench.value("plugin:menu|items", "{" + menu_members(s) + "}").back();
}

// The full menu, shown by a tray icon: every change inside it reaches the icon.
void make_shown_menu(State& s) {
  make_full_menu(s);
  s.tray = s.bench.value("plugin:tray|new",
                         R"({"options":{"id":"shown","menu":[)" + s.menu[0].dump() +
                             R"(,"Menu"]},"handler":"__CHANNEL__:7"})");
}

void make_tray(State& s) {
  s.tray =
      s.bench.value("plugin:tray|new", R"({"options":{"id":"bench"},"handler":"__CHANNEL__:8"})");
}

std::string rid_member(const json& rid) { return "\"rid\":" + rid.dump(); }
std::string tray_member(const State& s) { return rid_member(s.tray[0]); }
std::string item_members(const State& s) {
  return "\"rid\":" + s.item[0].dump() + ",\"kind\":" + s.item[2].dump();
}
std::string item_reference(const State& s) {
  return "[" + s.item[0].dump() + "," + s.item[2].dump() + "]";
}
std::string menu_members(const State& s) {
  return "\"rid\":" + s.menu[0].dump() + ",\"kind\":\"Menu\"";
}

// --- The cases

struct Case {
  std::string command;
  std::string shape;
  std::function<void(State&)> prepare;              // once, before the first call
  std::function<std::string(const State&)> body;    // the arguments
  std::function<void(State&)> between;              // untimed, before every call
};

std::string close_menu_text(const State& s) { return "{" + menu_members(s) + "}"; }

// Closes what the call before made, when it answered [resource id, ...]: the next one starts
// from the same state.
void close_last_made(State& s) {
  if (!s.last.starts_with("ok [")) return;
  const json made = json::parse(s.last.substr(3));
  (void)s.bench.call("plugin:resources|close", "{" + rid_member(made[0]) + "}");
  s.last.clear();
}

// Puts an empty menu in place of the previous one, so every call starts from the same state.
void fresh_menu(State& s) {
  if (!s.menu.is_null()) (void)s.bench.call("plugin:resources|close", close_menu_text(s));
  s.menu = s.bench.value("plugin:menu|new", R"({"kind":"Menu"})");
}

std::vector<Case> cases() {
  const auto none = [](State&) {};
  const auto same = [](std::string text) {
    return [text = std::move(text)](const State&) { return text; };
  };
  std::vector<Case> all;
  const auto add = [&all](std::string command, std::string shape,
                          std::function<void(State&)> prepare,
                          std::function<std::string(const State&)> body,
                          std::function<void(State&)> between = {}) {
    all.push_back({std::move(command), std::move(shape), std::move(prepare), std::move(body),
                   std::move(between)});
  };

  // app: the answer reads nothing, so the cost is the arguments' own.
  for (const char* command : {"version", "name", "identifier", "bridge_version", "bundle_type"}) {
    add(std::string("plugin:app|") + command, "1 MiB of unread small values", none,
        same(unread()));
  }

  // path
  add("plugin:path|resolve", "100,000 names", none, same(mib_list("paths", "\"abcdefgh\"")));
  // The size of the call that once held the window for seconds: half a megabyte.
  add("plugin:path|resolve", "100,000 names of 3 letters", none,
      same(list_of("paths", "\"abc\"", 100000)));
  add("plugin:path|resolve", "200,000 \"..\" parts", none, same(mib_list("paths", "\"..\"")));
  add("plugin:path|resolve", "100,000 absolute parts", none,
      same(mib_list("paths", "\"/abcdefg\"")));
  add("plugin:path|resolve", "350,000 empty parts", none, same(mib_list("paths", "\"\"")));
  add("plugin:path|join", "100,000 names", none, same(mib_list("paths", "\"abcdefgh\"")));
  add("plugin:path|join", "200,000 \"..\" parts", none, same(mib_list("paths", "\"..\"")));
  for (const char* command : {"normalize", "dirname", "extname", "basename", "is_absolute"}) {
    add(std::string("plugin:path|") + command, "a path of 500,000 names", none,
        same(path_member("path", "a/")));
    add(std::string("plugin:path|") + command, "a path of 350,000 \"..\"", none,
        same(path_member("path", "../")));
  }
  add("plugin:path|basename", "a 512 KiB name and a 512 KiB ending", none,
      same(text_member("path", kMiB / 2, "\"ext\":\"" + letters(kMiB / 2) + "\",")));
  add("plugin:path|resolve_directory", "the executable's folder, 350,000 \"..\"", none,
      same(path_member("path", "../", "\"directory\":11,")));
  add("plugin:path|resolve_directory", "a folder and a path of 500,000 names", none,
      same(path_member("path", "a/", "\"directory\":6,")));

  // image
  add("plugin:image|new", "256 x 256 pixels", none, same(pixels_object()), [](State& s) {
    if (s.last.starts_with("ok ")) {
      (void)s.bench.call("plugin:resources|close", "{\"rid\":" + s.last.substr(3) + "}");
    }
  });
  add("plugin:image|rgba", "the pixels of a 256 x 256 image", make_image,
      [](const State& s) { return "{" + rid_member(s.image) + "}"; });
  add("plugin:image|size", "an image's id, 1 MiB unread", make_image,
      [](const State& s) { return unread(rid_member(s.image)); });
  add("plugin:image|from_bytes", "1 MiB of unread small values", none, same(unread()));
  add("plugin:image|from_path", "1 MiB of unread small values", none, same(unread()));

  // resources
  add("plugin:resources|close", "an image's id, 1 MiB unread", none,
      [](const State& s) { return unread(rid_member(s.image)); },
      [](State& s) { s.image = s.bench.value("plugin:image|new",
                                             R"({"width":1,"height":1,"rgba":[1,2,3,4]})"); });

  // tray
  const auto remove_bench_tray = [](State& s) {
    (void)s.bench.call("plugin:tray|remove_by_id", R"({"id":"bench"})");
  };
  add("plugin:tray|new", "a 1 MiB tooltip", none,
      same(R"({"handler":"__CHANNEL__:9","options":)" +
           text_member("tooltip", kMiB, R"("id":"bench",)") + "}"),
      remove_bench_tray);
  add("plugin:tray|new", "256 x 256 pixels of icon", none,
      same(R"({"handler":"__CHANNEL__:9","options":)" + pixels_member("icon", R"("id":"bench",)") +
           "}"),
      remove_bench_tray);
  add("plugin:tray|new", "a menu of 4,095 items", make_full_menu,
      [](const State& s) {
        return R"({"handler":"__CHANNEL__:9","options":{"id":"bench","menu":[)" +
               s.menu[0].dump() + R"(,"Menu"]}})";
      },
      remove_bench_tray);
  add("plugin:tray|get_by_id", "a 1 MiB id", make_tray, same(text_member("id", kMiB)));
  add("plugin:tray|remove_by_id", "a 1 MiB id", make_tray, same(text_member("id", kMiB)));
  add("plugin:tray|set_icon", "256 x 256 pixels", make_tray,
      [](const State& s) { return pixels_member("icon", tray_member(s) + ","); });
  add("plugin:tray|set_menu", "a menu of 4,095 items", make_shown_menu, [](const State& s) {
    return "{" + tray_member(s) + R"(,"menu":[)" + s.menu[0].dump() + R"(,"Menu"]})";
  });
  for (const char* command : {"set_tooltip", "set_title"}) {
    add(std::string("plugin:tray|") + command, "a 1 MiB text", make_tray,
        [key = std::string(command).substr(4)](const State& s) {
          return text_member(key, kMiB, tray_member(s) + ",");
        });
  }
  add("plugin:tray|set_temp_dir_path", "a 1 MiB path", make_tray,
      [](const State& s) { return text_member("path", kMiB, tray_member(s) + ","); });
  for (auto [command, member] : {std::pair{"set_visible", R"("visible":true)"},
                                 std::pair{"set_icon_as_template", R"("asTemplate":true)"},
                                 std::pair{"set_show_menu_on_left_click", R"("onLeft":true)"}}) {
    add(std::string("plugin:tray|") + command, "1 MiB unread", make_tray,
        [member = std::string(member)](const State& s) {
          return unread(tray_member(s) + "," + member);
        });
  }

  // menu: structure
  add("plugin:menu|new", "4,095 new items, 1 MiB of text", none,
      same(R"({"kind":"Menu","options":{"items":)" + menu_sized_items() + "}}"),
      close_last_made);
  add("plugin:menu|new", "1 MiB of new items (refused at the limit)", none,
      same(R"({"kind":"Menu","options":)" + mib_list("items", R"({"kind":"MenuItem"})") + "}"));
  add("plugin:menu|new", "a 1 MiB text", none,
      same(R"({"kind":"MenuItem","options":)" + text_member("text", kMiB) + "}"),
      close_last_made);
  add("plugin:menu|create_default", "1 MiB unread", none, same(unread()), close_last_made);
  for (const char* command : {"append", "prepend"}) {
    add(std::string("plugin:menu|") + command, "4,095 new items, 1 MiB of text", fresh_menu,
        [](const State& s) { return "{" + menu_members(s) + R"(,"items":)" + menu_sized_items() +
                                    "}"; },
        fresh_menu);
  }
  add("plugin:menu|insert", "4,095 new items, 1 MiB of text", fresh_menu,
      [](const State& s) { return "{" + menu_members(s) + R"(,"position":0,"items":)" +
                                  menu_sized_items() + "}"; },
      fresh_menu);
  add("plugin:menu|append", "75,000 references to one item (refused at the limit)",
      [](State& s) {
        fresh_menu(s);
        s.item = s.bench.value("plugin:menu|new", R"({"kind":"MenuItem"})");
      },
      [](const State& s) {
        return "{" + menu_members(s) + "," +
               mib_list("items", "[" + s.item[0].dump() + R"(,"MenuItem"])").substr(1);
      });
  // New submenus beside a shown menu: half the places the page may hold are in a tray icon's
  // menu (one item 2,046 times), the other half are the new submenus, 1 MiB of text in all.
  add("plugin:menu|append", "2,046 new submenus while a menu of 2,046 places is shown",
      [](State& s) {
        const json shown = s.bench.value("plugin:menu|new", R"({"kind":"Menu"})");
        const json item = s.bench.value("plugin:menu|new", R"({"kind":"MenuItem"})");
        (void)s.bench.value("plugin:menu|append",
                            list_of("items", "[" + item[0].dump() + R"(,"MenuItem"])", 2046,
                                    R"("rid":)" + shown[0].dump() + R"(,"kind":"Menu",)"));
        (void)s.bench.value("plugin:tray|new", R"({"options":{"id":"shown","menu":[)" +
                                                   shown[0].dump() +
                                                   R"(,"Menu"]},"handler":"__CHANNEL__:7"})");
        fresh_menu(s);
      },
      [](const State& s) {
        const std::string submenu = R"({"kind":"Submenu","text":")" + letters(480) + "\"}";
        return list_of("items", submenu, 2046, menu_members(s) + ",");
      },
      fresh_menu);
  // The removed item goes back after every call, so the menu is always full.
  const auto put_back = [](State& s) {
    const std::string items = R"(,"items":[)" + item_reference(s) + "]}";
    const std::string menu = "{" + menu_members(s);
    (void)s.bench.call("plugin:menu|remove", menu + R"(,"item":)" + item_reference(s) + "}");
    (void)s.bench.value("plugin:menu|append", menu + items);
  };
  add("plugin:menu|remove", "the last of 4,095 items", make_full_menu,
      [](const State& s) {
        return "{" + menu_members(s) + R"(,"item":)" + item_reference(s) + "}";
      },
      put_back);
  add("plugin:menu|remove_at", "the last of 4,095 items", make_full_menu,
      [](const State& s) { return "{" + menu_members(s) + R"(,"position":4094})"; }, put_back);
  add("plugin:menu|items", "a menu of 4,095 items", make_full_menu,
      [](const State& s) { return "{" + menu_members(s) + "}"; });
  add("plugin:menu|get", "an id of 1 MiB in a menu of 4,095 items", make_full_menu,
      [](const State& s) { return text_member("id", kMiB, menu_members(s) + ","); });

  // menu: settings, on the last item of a shown menu of 4,095 items
  add("plugin:menu|text", "an item whose text is 1 MiB",
      [](State& s) {
        make_shown_menu(s);
        (void)s.bench.value("plugin:menu|set_text",
                            text_member("text", kMiB, item_members(s) + ","));
      },
      [](const State& s) { return "{" + item_members(s) + "}"; });
  add("plugin:menu|set_text", "1 MiB of text, in a shown menu of 4,095 items", make_shown_menu,
      [](const State& s) { return text_member("text", kMiB, item_members(s) + ","); });
  add("plugin:menu|set_accelerator", "a 1 MiB accelerator, in a shown menu", make_shown_menu,
      [](const State& s) { return text_member("accelerator", kMiB, item_members(s) + ","); });
  add("plugin:menu|set_icon", "256 x 256 pixels, in a shown menu", make_shown_menu,
      [](const State& s) {
        return pixels_member("icon", item_members(s) + ",");
      });
  for (const char* command : {"is_enabled", "is_checked"}) {
    add(std::string("plugin:menu|") + command, "1 MiB unread", make_shown_menu,
        [](const State& s) { return unread(item_members(s)); });
  }
  add("plugin:menu|set_enabled", "1 MiB unread, in a shown menu", make_shown_menu,
      [](const State& s) { return unread(item_members(s) + ",\"enabled\":false"); });
  add("plugin:menu|set_checked", "1 MiB unread, in a shown menu", make_shown_menu,
      [](const State& s) { return unread(item_members(s) + ",\"checked\":true"); });
  for (const char* command : {"set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp"}) {
    add(std::string("plugin:menu|") + command, "1 MiB unread", none, same(unread("\"rid\":1")));
  }

  // The channel fetch command, which the dispatch answers itself.
  add("plugin:__BRIDGE_CHANNEL__|fetch", "1 MiB unread", none, same(unread()));
  return all;
}

// --- Running and the table

struct Figures {
  std::string command;
  std::string shape;
  std::size_t bytes = 0;
  double call_ms = 0;
  double parse_ms = 0;
  std::string answer;
};

std::vector<Figures>& table() {
  static std::vector<Figures> rows;
  return rows;
}

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The parse alone: the mean of enough runs to fill a fifth of a second (at least three).
double parse_ms(const std::string& text) {
  Clock::duration spent{};
  int runs = 0;
  while (runs < 3 || spent < std::chrono::milliseconds(200)) {
    const Clock::time_point start = Clock::now();
    Result<json> parsed = bridge::parse_json_text(text);
    spent += Clock::now() - start;
    benchmark::DoNotOptimize(parsed);
    ++runs;
  }
  return milliseconds(spent) / runs;
}

void run_case(benchmark::State& benchmark_state, const Case& c, std::size_t row) {
  State s;
  s.menu = nullptr;
  c.prepare(s);
  const std::string body = c.body(s);
  Clock::duration spent{};
  std::string answer;
  for (auto _ : benchmark_state) {
    if (c.between) c.between(s);
    s.bench.forget_records();
    s.bench.drain_workers();
    platform::ProtocolRequest request = s.bench.request(c.command, c.between ? c.body(s) : body);
    const Clock::time_point start = Clock::now();
    answer = s.bench.send(std::move(request));
    const Clock::duration took = Clock::now() - start;
    s.last = answer;
    spent += took;
    benchmark_state.SetIterationTime(std::chrono::duration<double>(took).count());
  }
  // Small arguments are set against what made the state the command works on.
  const std::string& measure = body.size() < kMiB / 16 && !s.made_from.empty() ? s.made_from : body;
  s.bench.drain_workers();  // the last call's arguments are not released during the parse
  Figures& figures = table()[row];
  figures.bytes = measure.size();
  figures.call_ms = milliseconds(spent) / static_cast<double>(benchmark_state.iterations());
  figures.parse_ms = parse_ms(measure);
  figures.answer = answer.substr(0, 60);
  benchmark_state.counters["arguments_bytes"] = static_cast<double>(body.size());
  benchmark_state.counters["measured_bytes"] = static_cast<double>(measure.size());
  benchmark_state.counters["parse_ms"] = figures.parse_ms;
  benchmark_state.counters["x_parse"] = figures.call_ms / figures.parse_ms;
}

void print_table() {
  std::printf("\n| command | arguments | bytes | call (ms) | parse (ms) | x parse | answer |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- |\n");
  for (const Figures& f : table()) {
    if (f.bytes == 0) continue;  // filtered out
    std::string answer = f.answer;
    for (char& c : answer) {
      if (c == '|') c = '/';
    }
    std::printf("| %s | %s | %zu | %.2f | %.2f | %.2f | %s |\n", f.command.c_str(),
                f.shape.c_str(), f.bytes, f.call_ms, f.parse_ms, f.call_ms / f.parse_ms,
                answer.c_str());
  }
}

}  // namespace
}  // namespace keymoor

int main(int argc, char** argv) {
  using namespace keymoor;
  static const std::vector<Case> all = cases();
  table().resize(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    table()[i].command = all[i].command;
    table()[i].shape = all[i].shape;
    benchmark::RegisterBenchmark(
        (all[i].command + " / " + all[i].shape).c_str(),
        [i](benchmark::State& state) { run_case(state, all[i], i); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_table();
  return 0;
}
