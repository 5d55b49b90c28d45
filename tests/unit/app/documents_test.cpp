#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/bridge.h"
#include "support/app_fixture.h"
#include "support/fake_shell.h"
#include "window/main_window.h"

namespace keymoor::app {
namespace {

using bridge::Reply;

// The main window with the bridge, whose command "plugin:app|version" keeps its reply paths for
// the test to answer later, as a command still running while the page moves on would.
struct DocumentsFixture : testing::AppFixture {
  std::vector<bridge::ReplyPath> pending;

  DocumentsFixture() {
    std::ostringstream diagnostics;
    EXPECT_TRUE(application.start_bridge(diagnostics));
    auto keep = [this](bridge::Invocation invocation) {
      pending.push_back(std::move(invocation.reply));
    };
    application.bridge()->commands().add("plugin:app|version", {bridge::Execution::Async, keep});
    EXPECT_TRUE(window::create_main_window(application));
    commit();
  }

  testing::FakeWindow& main() { return *state->window("main"); }
  // The web view commits a new document.
  void commit() { main().page_load(platform::PageLoadKind::Started, "https://keymoor.example/"); }
  // The shown document posts a bridge message; `options` is its JSON text.
  void post(std::string_view cmd, int callback, std::string_view options = "null") {
    main().description().on_posted_message(
        "{\"cmd\":\"" + std::string(cmd) + "\",\"callback\":" + std::to_string(callback) +
            ",\"error\":" + std::to_string(callback + 1) + ",\"payload\":{},\"options\":" +
            std::string(options) + ",\"__BRIDGE_INVOKE_KEY__\":\"test-invoke-key\"}",
        "https://keymoor.example/");
  }
  void fetch(std::uint32_t data_id, int callback) {
    post(bridge::channel_fetch_command, callback,
         R"({"headers":{"Bridge-Channel-Id":")" + std::to_string(data_id) + "\"}}");
  }
  std::vector<std::string> scripts() {
    std::vector<std::string> all = std::move(state->scripts["main"]);
    state->scripts["main"].clear();
    return all;
  }
};

std::string run_callback(int id, std::string_view value) {
  return "window.__BRIDGE_INTERNALS__.runCallback(" + std::to_string(id) + ", " +
         std::string(value) + ")";
}

std::string fetch_script(std::uint32_t data_id, int callback) {
  return "window.__BRIDGE_INTERNALS__.invoke('plugin:__BRIDGE_CHANNEL__|fetch', null, "
         "{ headers: { 'Bridge-Channel-Id': '" + std::to_string(data_id) +
         "' } }).then((r) => window.__BRIDGE_INTERNALS__.runCallback(" +
         std::to_string(callback) + ", r)).catch(console.error)";
}

// A reply that arrives after the page moved on (answered on a worker thread, so it travels
// through the loop) is dropped, whatever way it would have reached the page; the reply to the
// document the web view shows now arrives as ever. A large JSON reply goes over a reply channel:
// the body for the gone document is not even queued, so the later one's body gets the next id.
TEST(Documents, RepliesReachOnlyTheDocumentThatAsked) {
  const std::string big = "[\"" + std::string(9000, 'a') + "\"]";
  struct Row {
    const char* why;
    Reply reply;
    std::string to_later;
  };
  const Row rows[] = {
      {"a JSON reply", Reply::ok_json("\"1.0\""), run_callback(21, "\"1.0\"")},
      {"a failure", Reply::fail("no"), run_callback(22, "\"no\"")},
      {"a reply channel", Reply::ok_json(big), fetch_script(1, 21)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    DocumentsFixture f;
    f.post("plugin:app|version", 11);
    f.commit();
    f.post("plugin:app|version", 21);
    ASSERT_EQ(f.pending.size(), 2u);
    std::thread([&] { f.pending[0](row.reply); }).join();
    f.pending[1](row.reply);
    EXPECT_EQ(f.shell.run_until_idle(), testing::FakeShell::still_running);
    EXPECT_EQ(f.scripts(), std::vector<std::string>{row.to_later});
  }
}

// A body queued for one document and never fetched there is "data not found" for the next one,
// which learns nothing from its id; its own bodies it fetches as ever.
TEST(Documents, ChannelBodiesOfTheLastDocumentAreNotFoundByTheNext) {
  const std::string big = "[\"" + std::string(9000, 'b') + "\"]";
  DocumentsFixture f;
  f.post("plugin:app|version", 11);
  f.pending[0](Reply::ok_json(big));
  EXPECT_EQ(f.scripts(), std::vector<std::string>{fetch_script(0, 11)});

  f.commit();
  f.fetch(0, 31);
  f.post("plugin:app|version", 41);
  f.pending[1](Reply::ok_json(big));
  f.fetch(1, 51);
  EXPECT_EQ(f.scripts(), (std::vector<std::string>{run_callback(32, "\"data not found\""),
                                                   fetch_script(1, 41), run_callback(51, big)}));
}

}  // namespace
}  // namespace keymoor::app
