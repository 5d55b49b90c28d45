// The core's cost per bridge call: decoding, the invoke-key and permission checks, dispatch and
// the reply, for a small synchronous command, on both transports. The fake back end answers
// instantly, so the figures are the core's alone.

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "bridge/bridge.h"
#include "main/startup.h"
#include "support/app_fixture.h"
#include "window/main_window.h"

namespace keymoor {
namespace {

// Each benchmark builds one of these before its timed loop, so starting the bridge, the plugins
// and the window is not part of the measured time. `bridge` is borrowed from `app` and must not be
// used after the fixture is gone.
struct BridgeFixture {
  testing::AppFixture app;
  std::ostringstream diagnostics;
  bridge::Bridge* bridge = nullptr;

  // The bridge is started before its pointer is fetched, and the plugins are initialized before
  // the main window is created.
  BridgeFixture() {
    (void)app.application.start_bridge(diagnostics).value();
    bridge = app.application.bridge();
    for (const app::Plugin& plugin : startup::built_in_plugins()) {
      // A plugin may have no initialize hook, and the result of one that has is ignored here.
      if (plugin.initialize) (void)plugin.initialize(app.application);
    }
    (void)window::create_main_window(app.application).value();
  }
};

// The path is the percent-encoded command: %3A is ":" and %7C is "|", so it names
// "plugin:app|version", the command PostedMessageCall sends unencoded.
platform::ProtocolRequest version_request(const std::string& key) {
  return platform::ProtocolRequest{
      .method = "POST",
      .uri = "ipc://localhost/plugin%3Aapp%7Cversion",
      .headers = {{"Content-Type", "application/json"},
                  {"Bridge-Invoke-Key", key},
                  {"Origin", "https://keymoor.example"},
                  {"Bridge-Callback", "3419823476"},
                  {"Bridge-Error", "118231"},
                  {"Accept", "*/*"},
                  {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15"}},
      .body = {'{', '}'},
      .read_body = {}};
}

void ProtocolCall(benchmark::State& state) {
  BridgeFixture f;
  // Built once, outside the loop, so that making the strings and headers is not timed.
  const platform::ProtocolRequest request = version_request(f.app.application.invoke_key());
  benchmark::IterationCount answered = 0;
  for (auto _ : state) {
    // The callback holds `answered` by reference, and the check after the loop counts on each
    // reply having arrived by then.
    f.bridge->on_protocol("main", request, [&answered](platform::ProtocolResponse response) {
      answered += response.status == 200;
      benchmark::DoNotOptimize(response);
    });
  }
  // A single reply with another status leaves the count short, and the run is reported as an error
  // instead of a misleading time.
  if (answered != state.iterations()) state.SkipWithError("a call was not answered with 200");
}
BENCHMARK(ProtocolCall);

void PostedMessageCall(benchmark::State& state) {
  BridgeFixture f;
  // The second literal ends inside the key's opening quote; the last piece closes the string and
  // the object. The key is inserted without JSON escaping.
  const std::string text =
      R"({"cmd":"plugin:app|version","callback":3419823476,"error":118231,"payload":{},)"
      R"("options":{"customProtocolIpcBlocked":true},"__BRIDGE_INVOKE_KEY__":")" +
      f.app.application.invoke_key() + "\"}";
  // A reference, so that clearing it empties the fake's own record.
  std::vector<std::string>& evaluated = f.app.state->scripts["main"];
  for (auto _ : state) {
    f.bridge->on_posted_message("main", text, "https://keymoor.example/");
    if (evaluated.size() == 4096) evaluated.clear();  // the fake records every reply script
  }
}
BENCHMARK(PostedMessageCall);

void RefusedCall(benchmark::State& state) {
  BridgeFixture f;
  platform::ProtocolRequest request = version_request(f.app.application.invoke_key());
  // Only the command differs from ProtocolCall's request; the key and headers stay the same.
  request.uri = "ipc://localhost/plugin%3Awindow%7Cset_title";
  for (auto _ : state) {
    f.bridge->on_protocol("main", request,
                          [](platform::ProtocolResponse response) { benchmark::DoNotOptimize(response); });
  }
}
BENCHMARK(RefusedCall);

}  // namespace
}  // namespace keymoor

BENCHMARK_MAIN();
