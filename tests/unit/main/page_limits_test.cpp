#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "bridge/page_limits.h"
#include "main/startup.h"
#include "support/app_fixture.h"
#include "window/main_window.h"

namespace keymoor::startup {
namespace {

using nlohmann::json;

// The program's plug-ins and its main window on the fake shell; calls go in as the page's
// messages do, through the bridge's entry, and asynchronous ones are answered from the loop.
class LimitedPage {
 public:
  LimitedPage() {
    EXPECT_TRUE(app_.application.start_bridge(diagnostics_));
    for (const app::Plugin& plugin : built_in_plugins()) {
      if (!plugin.initialize) continue;
      EXPECT_TRUE(plugin.initialize(app_.application)) << plugin.name;
    }
    EXPECT_TRUE(window::create_main_window(app_.application));
  }
  ~LimitedPage() {
    settle();
    app_.application.bridge()->workers().shutdown();
    app_.shell.run_until_idle();
  }

  // Sends the call; its answer lands in the returned slot, at once or once the loop has run.
  std::shared_ptr<std::string> send(std::string_view command, json body = json::object()) {
    auto answer = std::make_shared<std::string>();
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(answer);
    }
    const bool keyed = app_.application.bridge()->entry(
        "main",
        bridge::InvokeRequest{.cmd = std::string(command),
                              .callback = 1,
                              .error = 2,
                              .page_url = "https://keymoor.example/vault",
                              .body = json::parse(body.dump()),  // as parsed from the page
                              .headers = {},
                              .invoke_key = app_.application.invoke_key()},
        [this, answer](bridge::Reply reply) {
          std::lock_guard lock(mutex_);
          *answer = reply.kind == bridge::Reply::Kind::Failure ? "error " + reply.failure.dump()
                                                               : "ok " + reply.json;
        });
    EXPECT_TRUE(keyed);
    return answer;
  }

  // Runs the loop until every call sent so far has its answer (the pool's threads post the
  // work of asynchronous commands to it while it runs).
  void settle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      app_.shell.run_until_idle();
      {
        std::lock_guard lock(mutex_);
        std::erase_if(pending_, [](const auto& answer) { return !answer->empty(); });
        if (pending_.empty()) return;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "calls left unanswered";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The answer of one call, once it has come.
  std::string call(std::string_view command, json body = json::object()) {
    std::shared_ptr<std::string> answer = send(command, std::move(body));
    settle();
    std::lock_guard lock(mutex_);
    return *answer;
  }

  // The answer of a call that must succeed, parsed.
  json value(std::string_view command, json body = json::object()) {
    const std::string answer = call(command, std::move(body));
    EXPECT_TRUE(answer.starts_with("ok ")) << command << ": " << answer;
    return answer.starts_with("ok ") ? json::parse(answer.substr(3)) : json();
  }

  bridge::PageLimits& limits() { return *app_.application.page_limits("main"); }
  app::Application& application() { return app_.application; }

  // What the tests hold themselves to bring a limit close.
  std::vector<support::QuotaShare> held;
  json made;  // what a row made, for its freeing step

 private:
  testing::AppFixture app_;
  std::ostringstream diagnostics_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<std::string>> pending_;
};

std::string refusal(std::string_view text) { return "error " + json(text).dump(); }

// `side` x `side` pixels of one colour, as image arguments carry them.
json square(int side) {
  json rgba = json::array();
  for (int i = 0; i < side * side * 4; ++i) rgba.push_back(i % 256);
  return {{"width", side}, {"height", side}, {"rgba", std::move(rgba)}};
}

struct LimitCase {
  const char* name;
  // Brings the web view's pages to the limit.
  std::function<void(LimitedPage&)> fill;
  // The call that the limit refuses, then accepts once something was given back.
  std::function<std::string(LimitedPage&)> one_more;
  std::string refusal;
  std::function<void(LimitedPage&)> free_one;
};

// Each limit refuses the call that would pass it, with a text naming the limit, and takes the
// same call again once one of the things it counts has gone.
TEST(PageLimits, RefuseTheOneTooManyAndTakeItOnceOneIsGone) {
  const std::string menu_items = "too many menu items for this page (limit 4096)";
  const std::vector<LimitCase> rows = {
      {"image data: an image that the resource table holds",
       [](LimitedPage& page) {
         page.held.push_back(
             page.limits().image_bytes->take(bridge::kPageImageBytes - 1024).value());
         page.made = page.value("plugin:image|new", square(16));  // 1 KiB of pixels
       },
       [](LimitedPage& page) { return page.call("plugin:image|new", square(16)); },
       "error \"too much image data for this page (limit 64 MiB)\"",
       [](LimitedPage& page) {
         EXPECT_EQ(page.call("plugin:resources|close", {{"rid", page.made}}), "ok null");
       }},
      {"image data: an icon given to a menu item",
       [](LimitedPage& page) {
         page.held.push_back(
             page.limits().image_bytes->take(bridge::kPageImageBytes - 1024).value());
         page.made = page.value("plugin:menu|new",
                                {{"kind", "Icon"}, {"options", {{"icon", square(16)}}}})[0];
       },
       [](LimitedPage& page) {
         return page.call("plugin:menu|new",
                          {{"kind", "Icon"}, {"options", {{"icon", square(16)}}}});
       },
       "error \"too much image data for this page (limit 64 MiB)\"",
       [](LimitedPage& page) {
         EXPECT_EQ(page.call("plugin:resources|close", {{"rid", page.made}}), "ok null");
       }},
      {"tray icons",
       [](LimitedPage& page) {
         for (std::size_t i = 0; i < bridge::kPageTrayIcons; ++i) {
           page.value("plugin:tray|new", {{"options", {{"id", "t" + std::to_string(i)}}},
                                          {"handler", "__CHANNEL__:9"}});
         }
       },
       [](LimitedPage& page) {
         return page.call("plugin:tray|new",
                          {{"options", {{"id", "more"}}}, {"handler", "__CHANNEL__:9"}});
       },
       "error \"too many tray icons for this page (limit 16)\"",
       [](LimitedPage& page) {
         EXPECT_EQ(page.call("plugin:tray|remove_by_id", {{"id", "t3"}}), "ok null");
       }},
      {"menu items: objects made one by one",
       [](LimitedPage& page) {
         for (std::size_t i = 0; i < bridge::kPageMenuItems; ++i) {
           page.made = page.value("plugin:menu|new", {{"kind", "MenuItem"}})[0];
         }
       },
       [](LimitedPage& page) { return page.call("plugin:menu|new", {{"kind", "MenuItem"}}); },
       refusal(menu_items),
       [](LimitedPage& page) {
         EXPECT_EQ(page.call("plugin:resources|close", {{"rid", page.made}}), "ok null");
       }},
      {"menu items: new items inside a new menu",
       [](LimitedPage& page) {
         json items = json::array();
         for (std::size_t i = 0; i + 1 < bridge::kPageMenuItems; ++i) {
           items.push_back({{"kind", "MenuItem"}});
         }
         page.made = page.value("plugin:menu|new",
                                {{"kind", "Menu"}, {"options", {{"items", items}}}})[0];
       },
       [](LimitedPage& page) {
         return page.call("plugin:menu|append", {{"rid", page.made},
                                                 {"kind", "Menu"},
                                                 {"items", {{{"kind", "MenuItem"}}}}});
       },
       refusal(menu_items),
       [](LimitedPage& page) {
         // The item taken out is the page's to name, and goes once the page closes it.
         const json removed = page.value(
             "plugin:menu|remove_at", {{"rid", page.made}, {"kind", "Menu"}, {"position", 0}});
         EXPECT_EQ(page.call("plugin:resources|close", {{"rid", removed[0]}}), "ok null");
       }},
      {"menu items: places of one item in a menu",
       [](LimitedPage& page) {
         const json menu = page.value("plugin:menu|new", {{"kind", "Menu"}})[0];
         const json item = page.value("plugin:menu|new", {{"kind", "MenuItem"}})[0];
         page.made = {{"rid", menu}, {"kind", "Menu"}, {"items", json::array()}};
         for (std::size_t i = 0; i < bridge::kPageMenuItems; ++i) {
           page.made["items"].push_back({item, "MenuItem"});
         }
         EXPECT_EQ(page.call("plugin:menu|append", page.made), "ok null");
         page.made["items"] = json::array({{item, "MenuItem"}});
       },
       [](LimitedPage& page) { return page.call("plugin:menu|prepend", page.made); },
       refusal(menu_items),
       [](LimitedPage& page) {
         EXPECT_EQ(page.call("plugin:menu|remove", {{"rid", page.made["rid"]},
                                                    {"kind", "Menu"},
                                                    {"item", page.made["items"][0]}}),
                   "ok null");
       }},
      {"menu items: the default menu's eleven objects",
       [](LimitedPage& page) {
         page.held.push_back(page.limits().menu_objects->take(bridge::kPageMenuItems - 11).value());
         page.made = page.value("plugin:menu|create_default")[0];
       },
       [](LimitedPage& page) { return page.call("plugin:menu|create_default"); },
       refusal(menu_items),
       [](LimitedPage& page) {
         EXPECT_EQ(page.call("plugin:resources|close", {{"rid", page.made}}), "ok null");
       }},
      {"channels",
       [](LimitedPage& page) {
         for (std::size_t i = 0; i < bridge::kPageChannels; ++i) {
           page.held.push_back(page.application().bridge()->reserve_channel("main").value());
         }
       },
       [](LimitedPage& page) {
         return page.call("plugin:menu|new", {{"kind", "MenuItem"}, {"handler", "__CHANNEL__:4"}});
       },
       refusal("too many channels for this page (limit 8192)"),
       [](LimitedPage& page) { page.held.pop_back(); }},
      {"calls in flight",
       [](LimitedPage& page) {
         // Answered only when the loop runs, which it does not until the row frees them.
         for (std::size_t i = 0; i < bridge::kPageCallsInFlight; ++i) {
           (void)page.send("plugin:window|title");
         }
       },
       [](LimitedPage& page) { return page.call("plugin:window|title"); },
       refusal("too many calls in flight for this page (limit 4096)"),
       [](LimitedPage& page) { page.settle(); }},
      {"event listeners",
       [](LimitedPage& page) {
         std::shared_ptr<std::string> first;
         for (std::size_t i = 0; i < bridge::kPageListeners; ++i) {
           auto answer = page.send("plugin:event|listen",
                                   {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", i}});
           if (i == 0) first = answer;
           if (i % 1024 == 1023) page.settle();  // within the limit on calls in flight
         }
         page.settle();
         ASSERT_TRUE(first->starts_with("ok ")) << *first;
         page.made = json::parse(first->substr(3));
       },
       [](LimitedPage& page) {
         return page.call("plugin:event|listen",
                          {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", 1}});
       },
       refusal("too many event listeners for this page (limit 16384)"),
       [](LimitedPage& page) {
         EXPECT_EQ(page.call("plugin:event|unlisten", {{"event", "e"}, {"eventId", page.made}}),
                   "ok null");
       }},
  };
  for (const LimitCase& row : rows) {
    SCOPED_TRACE(row.name);
    LimitedPage page;
    row.fill(page);
    EXPECT_EQ(row.one_more(page), row.refusal);
    row.free_one(page);
    const std::string again = row.one_more(page);
    EXPECT_TRUE(again.starts_with("ok ")) << again;
  }
}

// An asynchronous call holds its place among the calls in flight until its one answer, however
// that answer comes about.
TEST(PageLimits, ACallInFlightGivesItsPlaceBackHoweverItEnds) {
  struct Row {
    const char* why;
    std::function<void(LimitedPage&)> before;
    json body;
    std::string answer;
  };
  const std::vector<Row> rows = {
      {"answered from the loop", [](LimitedPage&) {}, json::object(),
       R"(ok "Keymoor — Password Manager")"},
      {"refused while its arguments are read", [](LimitedPage&) {}, {{"label", 7}},
       R"(error "invalid args `label` for command `title`: type must be string, but is number")"},
      {"refused by the worker pool",
       [](LimitedPage& page) { page.application().bridge()->workers().shutdown(); },
       json::object(), refusal("the worker pool has shut down")},
      {"dropped as the loop ends",
       [](LimitedPage& page) { page.application().request_exit(0); }, json::object(),
       refusal("the event loop has ended")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    LimitedPage page;
    row.before(page);
    EXPECT_EQ(page.call("plugin:window|title", row.body), row.answer);
    EXPECT_EQ(page.limits().calls_in_flight->used(), 0u);
  }
}

}  // namespace
}  // namespace keymoor::startup
