/*
 * Runs commands of the menu plug-in through the bridge's command table and turns each answer into
 * text that a test can compare. The constructor starts the bridge, initializes the plug-in and
 * opens `main`, in that order; `call` then runs a command and steps the fake shell's loop until a
 * reply arrives, and `value` and `make` build on `call` by parsing its text. `entry` goes round
 * the commands to the resource table of `main`, so a test can hold the object behind an id that
 * `make` returned. They share the one `fixture`, whose loop the destructor drains.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "bridge/bridge.h"
#include "plugins/menu/menu_entry.h"
#include "plugins/menu/menu_plugin.h"
#include "support/app_fixture.h"

namespace keymoor::plugins {

// The menu plug-in of an application on the fake shell, with the window `main` open.
class MenuFixture : public ::testing::Test {
 protected:
  using json = nlohmann::json;

  MenuFixture() {
    std::ostringstream diagnostics;
    // Checked with EXPECT because GoogleTest's ASSERT macros cannot be used in a constructor;
    // set-up goes on after a failure and the test reports it.
    Status started = fixture.application.start_bridge(diagnostics);
    EXPECT_TRUE(started) << started.error().message;
    Status set_up = menu_plugin().initialize(fixture.application);
    EXPECT_TRUE(set_up) << set_up.error().message;
    main_window = open_window("main");
  }

  ~MenuFixture() override {
    // Workers stop before the loop is drained: in the other order, a worker still running could
    // post to the loop after its last run.
    fixture.application.bridge()->workers().shutdown();
    fixture.shell.run_until_idle();
  }

  testing::FakeWindow* open_window(const std::string& label) {
    platform::WindowDescription description;
    description.label = label;
    // `label` is captured by copy because the handler outlives this call, and `this` by pointer,
    // so the fixture has to outlive the window's events.
    description.on_event = [this, label](platform::WindowEvent& event) {
      fixture.application.handle_window_event(label, event);
    };
    auto created = fixture.shell.create_window(std::move(description));
    EXPECT_TRUE(created.has_value());
    EXPECT_TRUE(fixture.application.add_window(std::move(*created)).has_value());
    // The application owns the window by now; the caller gets a plain pointer, found again by
    // label.
    return fixture.state->window(label);
  }

  // Runs "plugin:menu|" + `command` as the page of `caller` and steps the loop until it
  // answers: the JSON text of a success, "error: " + the text of a failure.
  std::string call(std::string_view command, json body = json::object(),
                   const std::string& caller = "main") {
    const std::string full_name = "plugin:menu|" + std::string(command);
    const bridge::CommandHandler* handler =
        fixture.application.bridge()->commands().find(full_name);
    if (handler == nullptr) return "no such command " + full_name;
    struct Box {
      std::mutex mutex;
      std::condition_variable arrived;
      std::optional<std::string> answer;
    };
    // Shared with the reply callback, so that a reply arriving after the deadline, when `call` has
    // returned, still finds its mutex alive.
    auto box = std::make_shared<Box>();
    bridge::Invocation invocation;
    invocation.window_label = caller;
    invocation.webview_label = caller;
    invocation.command = std::string(command);
    // As a page sends it: read from text, where no non-negative number is signed.
    invocation.body = json::parse(body.dump());
    invocation.reply = [box](bridge::Reply reply) {
      // A failure that is a JSON string loses its quotes; another failure value is shown as its
      // JSON text.
      std::string text = reply.kind == bridge::Reply::Kind::Json ? reply.json
                         : reply.failure.is_string() ? "error: " + reply.failure.get<std::string>()
                                                     : "error: " + reply.failure.dump();
      std::lock_guard lock(box->mutex);
      EXPECT_FALSE(box->answer.has_value()) << "a second reply";
      box->answer = std::move(text);
      box->arrived.notify_all();
    };
    handler->run(std::move(invocation));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::unique_lock lock(box->mutex);
    while (!box->answer && std::chrono::steady_clock::now() < deadline) {
      // The mutex must be free while the loop runs: a reply given from inside the loop locks it on
      // this same thread and would deadlock. The 1 ms wait below leaves room for a reply from a
      // worker, then the loop is stepped again.
      lock.unlock();
      fixture.shell.run_until_idle();
      lock.lock();
      box->arrived.wait_for(lock, std::chrono::milliseconds(1),
                            [&] { return box->answer.has_value(); });
    }
    return box->answer.value_or("no reply");
  }

  // The answer of a call that must succeed, parsed.
  json value(std::string_view command, json body = json::object()) {
    const std::string answer = call(command, std::move(body));
    EXPECT_FALSE(answer.starts_with("error: ")) << command << ": " << answer;
    // Parsed without exceptions: text that is not JSON, such as "no reply", becomes a discarded
    // value, which `make` reports because it is no array.
    return json::parse(answer, nullptr, false);
  }

  struct Made {
    app::ResourceId rid = 0;
    std::string id;
  };

  // "new" of `kind` with `options` (and a page channel when `handler` is given).
  Made make(std::string_view kind, json options = json::object(),
            std::optional<std::uint32_t> handler = std::nullopt) {
    json body = {{"kind", kind}, {"options", std::move(options)}};
    // A handler of 7 is sent as the text "__CHANNEL__:7".
    if (handler) body["handler"] = "__CHANNEL__:" + std::to_string(*handler);
    const json made = value("new", std::move(body));
    // "new" answers the pair [rid, id]. Anything else fails the test and gives a default `Made`,
    // with rid 0.
    if (!made.is_array() || made.size() != 2) {
      ADD_FAILURE() << "new answered " << made.dump();
      return {};
    }
    return {made[0].get<app::ResourceId>(), made[1].get<std::string>()};
  }

  // The table of `main` is the right one for ids from `make`, which calls as `main`.
  app::ResourceTable& table() { return *fixture.application.resources("main"); }

  std::shared_ptr<MenuEntry> entry(app::ResourceId rid) {
    auto found = find_entry(table(), rid, std::nullopt);
    EXPECT_TRUE(found.has_value()) << rid;
    // An unknown id fails the test without ending it, so callers must be ready for null.
    return found ? *found : nullptr;
  }

  // What a page channel with callback id `callback` sends as its message number `index`.
  static std::string channel_message(std::uint32_t callback, std::string_view json_text,
                                     std::uint64_t index) {
    return "window.__BRIDGE_INTERNALS__.runCallback(" + std::to_string(callback) +
           ", { message: " + std::string(json_text) + ", index: " + std::to_string(index) + " })";
  }

  std::vector<std::string>& scripts() { return fixture.state->scripts["main"]; }

  testing::AppFixture fixture;
  testing::FakeWindow* main_window = nullptr;
};

}  // namespace keymoor::plugins
