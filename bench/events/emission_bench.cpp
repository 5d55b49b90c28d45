// The shell's own cost of one emission, on the in-memory back end: collecting the listeners
// under the registry's lock and building the delivery script, for 1, 100 and 10,000 listeners
// of the event in one web view, and for a web view with no listener of the event (however many
// it has of others), which gets no script at all. The counters say how many scripts each
// emission evaluated and how long they were; the page's side is measured in the engine by
// page_delivery_bench.py.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>

#include "plugins/event/event_system.h"
#include "support/app_fixture.h"

namespace keymoor {
namespace {

using plugins::EventName;
using plugins::EventSystem;
using plugins::EventTarget;
using plugins::EventTargetKind;

constexpr std::string_view kPayload = R"({"vault":"personal","items":12,"locked":false})";

struct EmissionFixture {
  testing::AppFixture app;
  EventSystem* events = nullptr;

  EmissionFixture() {
    auto owned = std::make_unique<EventSystem>(app.application);
    events = owned.get();
    app.application.attach_events(std::move(owned));
    platform::WindowDescription description;
    description.label = "main";
    (void)app.application.add_window(app.shell.create_window(std::move(description)).value());
  }

  void listen(std::string_view event, std::int64_t count) {
    const EventName name = EventName::parse(std::string(event)).value();
    for (std::int64_t i = 0; i < count; ++i) {
      (void)events->listen({"main"}, name, EventTarget{.kind = EventTargetKind::Any, .label = {}},
                           static_cast<std::uint32_t>(i)).value();
    }
    app.state->scripts["main"].clear();  // the listen scripts
  }

  // Emits `event` once per iteration and reports the scripts evaluated per emission.
  void run(benchmark::State& state, std::string_view event) {
    const EventName name = EventName::parse(std::string(event)).value();
    std::vector<std::string>& evaluated = app.state->scripts["main"];
    std::size_t scripts = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
      events->emit(name, kPayload);
      if (evaluated.size() >= 256) {  // the fake keeps every script; keep its memory small
        state.PauseTiming();
        scripts += evaluated.size();
        for (const std::string& script : evaluated) bytes += script.size();
        evaluated.clear();
        state.ResumeTiming();
      }
    }
    scripts += evaluated.size();
    for (const std::string& script : evaluated) bytes += script.size();
    const auto emissions = static_cast<double>(state.iterations());
    state.counters["scripts_per_emit"] = static_cast<double>(scripts) / emissions;
    state.counters["script_bytes"] = scripts == 0 ? 0.0 : static_cast<double>(bytes) /
                                                             static_cast<double>(scripts);
  }
};

// One web view with `range(0)` listeners of the emitted event.
void EmitToListeners(benchmark::State& state) {
  EmissionFixture f;
  f.listen("vault/changed", state.range(0));
  f.run(state, "vault/changed");
  state.counters["listeners"] = static_cast<double>(state.range(0));
}
BENCHMARK(EmitToListeners)->Arg(1)->Arg(100)->Arg(10000);

// One web view with no listener of the emitted event and `range(0)` listeners of another.
void EmitWithoutListeners(benchmark::State& state) {
  EmissionFixture f;
  f.listen("vault/other", state.range(0));
  f.run(state, "vault/changed");
  state.counters["other_listeners"] = static_cast<double>(state.range(0));
}
BENCHMARK(EmitWithoutListeners)->Arg(0)->Arg(100)->Arg(10000);

}  // namespace
}  // namespace keymoor

BENCHMARK_MAIN();
