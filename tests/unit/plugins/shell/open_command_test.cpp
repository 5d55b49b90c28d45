/*
 * Checks the open command from the text of its arguments to the launch it causes. A JSON body is
 * wrapped in an invocation, decoded, held against the scope and the launch budget of its web view,
 * and run on a worker pool against a fake shell that records launches. The reply comes back
 * through a promise, and the tests then compare its text and the recorded launches. The last test
 * builds the same command through the plug-in's setup, with the scope taken from a manifest. The
 * launch record is shared with the workers, so tests look at it only after a reply has arrived.
 */
#include "plugins/shell/open_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/application.h"
#include "app/manifest.h"
#include "bridge/bridge.h"
#include "bridge/dispatch/arguments.h"
#include "bridge/message.h"
#include "plugins/shell/program_table.h"
#include "support/app_fixture.h"
#include "support/fake_shell.h"
#include "support/page_texts.h"

namespace keymoor::plugins {
namespace {

using bridge::Reply;
using nlohmann::json;
using testing::describe;
using testing::kDefaultOpenRefusal;
using testing::Launch;

// One label serves as both window and web view. The decoding tests leave the reply path empty,
// since they call the decoder directly and no handler runs that would use it.
bridge::Invocation invocation_for(bridge::InvokeBody body, bridge::ReplyPath reply = {},
                                  const std::string& webview = "main") {
  return bridge::Invocation{.window_label = webview,
                            .webview_label = webview,
                            .command = "open",
                            .body = std::move(body),
                            .headers = {},
                            .reply = std::move(reply)};
}

// The reply a page would get, and the thread that gave it.
struct Answer {
  Reply reply;
  std::thread::id thread;
};

// Runs a handler as the bridge would and waits for its one reply.
std::optional<Answer> call(const bridge::CommandHandler& handler, bridge::InvokeBody body,
                           const std::string& webview = "main") {
  // Shared ownership lets the reply callback outlive this function. If the wait below times out,
  // the handler may still answer later, and it must then find a live promise and counter.
  auto answered = std::make_shared<std::promise<Answer>>();
  auto replies = std::make_shared<std::atomic<int>>(0);
  std::future<Answer> answer = answered->get_future();
  handler.run(invocation_for(std::move(body), [answered, replies](Reply reply) {
    // Only the first reply fulfils the promise. A second set_value would throw on the thread that
    // replies, so further replies are only counted, and the check below reports them.
    if (replies->fetch_add(1) == 0) {
      answered->set_value({std::move(reply), std::this_thread::get_id()});
    }
  }, webview));
  // The time limit turns a missing reply into a failed assertion in the caller instead of a test
  // run that hangs.
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return std::nullopt;
  Answer result = answer.get();
  // EXPECT and not ASSERT, because GoogleTest allows ASSERT only in functions that return void.
  EXPECT_EQ(replies->load(), 1);
  return result;
}

// Members are destroyed in reverse order: first the registry with its handler, then the pool, and
// last the fixture with the shell and the limits that registration was given. Keep the fixture
// first when adding members.
struct OpenCommand : ::testing::Test {
  testing::AppFixture fixture;
  bridge::WorkerPool pool{2};
  bridge::CommandRegistry registry;

  void SetUp() override {
    // A null setting gives the default scope, the one whose refusals read kDefaultOpenRefusal.
    Result<OpenScope> scope = OpenScope::from_setting(nullptr);
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
    // registered command.
    ASSERT_TRUE(scope);
    register_shell_commands(registry, pool, fixture.shell, fixture.application.launch_limits(),
                            std::make_shared<const OpenScope>(std::move(*scope)));
  }
  // Looking up an unknown name gives a null pointer, so this relies on SetUp having registered the
  // command.
  const bridge::CommandHandler& handler() const { return *registry.find(kOpenCommand); }
  std::optional<Answer> open(bridge::InvokeBody body, const std::string& webview = "main") {
    return call(handler(), std::move(body), webview);
  }
};

// The whole text must match an entry; only the case of ASCII letters is ignored, and spaces are
// neither trimmed nor merged. The answer is the program to run and not the text given: chrome and
// Google Chrome both give google-chrome, which is not accepted as an input itself.
TEST(ProgramTable, NamesProgramsInAnyLetterCaseAndNothingElse) {
  struct Case {
    const char* with;
    const char* program;  // nullptr: not in the table
  };
  // In the KELVIN SIGN row the literal is split in two because d and e are hexadecimal digits and
  // would otherwise be read as part of the last escape. Lower-casing by Unicode rules would turn
  // that row into kde-open and wrongly find a program.
  const Case cases[] = {
      {"open", "open"},
      {"start", "start"},
      {"xdg-open", "xdg-open"},
      {"gio", "gio"},
      {"gnome-open", "gnome-open"},
      {"kde-open", "kde-open"},
      {"wslview", "wslview"},
      {"firefox", "firefox"},
      {"chrome", "google-chrome"},
      {"google chrome", "google-chrome"},
      {"chromium", "chromium"},
      {"safari", "safari"},
      {"Google Chrome", "google-chrome"},
      {"GOOGLE CHROME", "google-chrome"},
      {"ChRoMe", "google-chrome"},
      {"FireFox", "firefox"},
      {"XDG-Open", "xdg-open"},
      {"google-chrome", nullptr},  // the program's name is no `with` value
      {"googlechrome", nullptr},
      {"google  chrome", nullptr},
      {" firefox", nullptr},
      {"firefox ", nullptr},
      {"", nullptr},
      {"edge", nullptr},
      {"cmd", nullptr},
      {"\xE2\x84\xAA" "de-open", nullptr},  // KELVIN SIGN, whose lower case is "k"
      {"FIREFOX\xC4\xB0", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.with);
    const std::optional<std::string_view> program = program_for(c.with);
    if (c.program) {
      EXPECT_EQ(program, std::optional<std::string_view>(c.program));
    } else {
      EXPECT_EQ(program, std::nullopt);
    }
  }
}

// Decoding judges the shape of the arguments and the program name, not whether the path may be
// opened, so an empty path passes. Unknown keys are ignored, a null `with` counts as absent, and
// keys are case-sensitive. An unknown program is quoted in the error as the page wrote it, while a
// known one is replaced by its name from the table.
TEST_F(OpenCommand, DecodesPathAndWith) {
  struct Case {
    const char* body;
    std::optional<OpenRequest> request;  // nullopt: fails with `error`
    const char* error;
  };
  const Case cases[] = {
      {R"({"path":"https://keymoor.example/"})", OpenRequest{"https://keymoor.example/", {}},
       nullptr},
      {R"({"path":"https://a.test","with":null})", OpenRequest{"https://a.test", {}}, nullptr},
      {R"({"path":"x","with":"Google Chrome"})", OpenRequest{"x", "google-chrome"}, nullptr},
      {R"({"path":"x","with":"CHROME"})", OpenRequest{"x", "google-chrome"}, nullptr},
      {R"({"path":"x","with":"FireFox","other":1})", OpenRequest{"x", "firefox"}, nullptr},
      {R"({"path":""})", OpenRequest{"", {}}, nullptr},
      {R"({"path":"x","with":"Edge"})", std::nullopt,
       "invalid args `with` for command `open`: unknown program Edge"},
      {R"({"path":"x","with":"Google-Chrome"})", std::nullopt,
       "invalid args `with` for command `open`: unknown program Google-Chrome"},
      {R"({"path":"x","with":""})", std::nullopt,
       "invalid args `with` for command `open`: unknown program "},
      {R"({"path":"x","with":5})", std::nullopt,
       "invalid args `with` for command `open`: type must be string, but is number"},
      {R"({"path":"x","with":["firefox"]})", std::nullopt,
       "invalid args `with` for command `open`: type must be string, but is array"},
      {R"({})", std::nullopt,
       "invalid args `path` for command `open`: command open missing required key path"},
      {R"({"Path":"https://a.test"})", std::nullopt,
       "invalid args `path` for command `open`: command open missing required key path"},
      {R"(["https://a.test"])", std::nullopt,
       "invalid args `path` for command `open`: command open missing required key path"},
      {R"({"path":null})", std::nullopt,
       "invalid args `path` for command `open`: type must be string, but is null"},
      {R"({"path":7})", std::nullopt,
       "invalid args `path` for command `open`: type must be string, but is number"},
      {R"({"path":{"href":"https://a.test"}})", std::nullopt,
       "invalid args `path` for command `open`: type must be string, but is object"},
      // `path` is read first.
      {R"({"with":"Edge"})", std::nullopt,
       "invalid args `path` for command `open`: command open missing required key path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Result<OpenRequest> request = decode_open_arguments(invocation_for(json::parse(c.body)));
    if (c.request) {
      ASSERT_TRUE(request) << request.error().message;
      EXPECT_EQ(*request, *c.request);
    } else {
      ASSERT_FALSE(request);
      EXPECT_EQ(request.error().message, c.error);
    }
  }
  // These two bytes would be valid JSON, yet a bytes payload is not parsed: it gets its own
  // message, different from the one for a missing key.
  Result<OpenRequest> bytes = decode_open_arguments(invocation_for(bridge::Bytes{'{', '}'}));
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().message,
            "invalid args `path` for command `open`: command open expected a value for key path "
            "but the IPC call used a bytes payload");
}

// The rows follow the order of the checks: arguments first, then the scope, then the launch. A bad
// program name fails even with an admitted path, and a refused path launches nothing even with a
// known program. HTTPS in capitals is refused, so the scope looks at letter case.
TEST_F(OpenCommand, LaunchesWhatTheScopeAdmitsAndAnswersWithTheOutcome) {
  struct Case {
    const char* name;
    const char* body;
    std::optional<std::string> launch_failure;
    // The text made by describe: the outcome, then its value as JSON. This is why the expected
    // errors are passed through dump, which adds quotes and escapes.
    std::string reply;
    // Attempts and not successes: the rows whose launch fails still expect their entry.
    std::vector<Launch> launches;
  };
  const std::string os_error = "The system cannot find the file specified. (os error 2)";
  const Case cases[] = {
      {"default launch", R"({"path":"https://keymoor.example/help"})", std::nullopt, "ok null",
       {{"https://keymoor.example/help", std::nullopt}}},
      {"with null", R"({"path":"mailto:someone@keymoor.example","with":null})", std::nullopt,
       "ok null", {{"mailto:someone@keymoor.example", std::nullopt}}},
      {"named program", R"({"path":"https://a.test/x \"y\"","with":"Google Chrome"})",
       std::nullopt, "ok null", {{"https://a.test/x \"y\"", "google-chrome"}}},
      {"default launch fails", R"({"path":"tel:4930123"})", os_error,
       "failure " + json(os_error).dump(), {{"tel:4930123", std::nullopt}}},
      {"named launch fails", R"({"path":"https://a.test","with":"safari"})", os_error,
       "failure " + json(os_error).dump(), {{"https://a.test", "safari"}}},
      {"refused by the scope", R"({"path":"file:///C:/Windows/System32/calc.exe"})",
       std::nullopt, "failure " + json(kDefaultOpenRefusal).dump(), {}},
      {"refused before a program is named", R"({"path":"HTTPS://a.test","with":"firefox"})",
       std::nullopt, "failure " + json(kDefaultOpenRefusal).dump(), {}},
      {"argument error", R"({"path":"https://a.test","with":"cmd"})", std::nullopt,
       "failure " + json("invalid args `with` for command `open`: unknown program cmd").dump(),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The state is shared by all rows, so the record is emptied and the failure set anew each
    // time, also back to none.
    fixture.state->launches.clear();
    fixture.state->launch_failure = c.launch_failure;
    // Each case from its own web view, whose launch budget is untouched.
    std::optional<Answer> answer = open(json::parse(c.body), c.name);
    ASSERT_TRUE(answer) << "no reply";
    EXPECT_EQ(describe(answer->reply), c.reply);
    // The reply reports the outcome of the launch, so once it has arrived the record for this row
    // is complete.
    EXPECT_EQ(fixture.state->launches, c.launches);
  }
}

// The budget is kept per web view label. The label spent here has to be the default one of `open`,
// or the first call would still launch.
TEST_F(OpenCommand, RefusesAWebViewWhoseLaunchBudgetIsSpent) {
  // Spent an hour ahead of the clock, the budget stays spent for as long as the test runs.
  const auto ahead = app::LaunchLimits::Clock::now() + std::chrono::hours(1);
  for (std::uint32_t i = 0; i < app::kLaunchBurst; ++i) {
    // Each take has to succeed, which also shows that the budget was full at the start.
    ASSERT_TRUE(fixture.application.launch_limits().take("main", ahead));
  }
  std::optional<Answer> answer = open(json{{"path", "https://keymoor.example/"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(describe(answer->reply), "failure " + json(kTooManyLaunches).dump());
  // The scope answers first: a refused path neither launches nor says anything of the budget.
  answer = open(json{{"path", "file:///etc/passwd"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(describe(answer->reply), "failure " + json(kDefaultOpenRefusal).dump());
  EXPECT_TRUE(fixture.state->launches.empty());

  // Another web view still has its own budget. The single launch recorded afterwards also confirms
  // that the two refusals before it launched nothing.
  answer = open(json{{"path", "https://keymoor.example/"}}, "other");
  ASSERT_TRUE(answer);
  EXPECT_EQ(describe(answer->reply), "ok null");
  EXPECT_EQ(fixture.state->launches.size(), 1u);
}

TEST_F(OpenCommand, LaunchesOnTheWorkerPool) {
  EXPECT_EQ(handler().execution, bridge::Execution::Async);
  std::optional<Answer> answer = open(json{{"path", "https://keymoor.example/"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(describe(answer->reply), "ok null");
  // A reply from another thread shows that the handler did not do its work on the thread that
  // called it.
  EXPECT_NE(answer->thread, std::this_thread::get_id());

  // After shutdown the handler must still answer, with a failure, so that a page is not left
  // waiting. The launch count stays at the one from before.
  pool.shutdown();
  answer = open(json{{"path", "https://keymoor.example/"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(describe(answer->reply), "failure " + json(bridge::kWorkerPoolStopped).dump());
  EXPECT_EQ(fixture.state->launches.size(), 1u);
}

TEST_F(OpenCommand, AnswersPathsOfMegabytes) {
  // 4u << 20 is 4,194,304 characters. The admitted path must reach the shell whole, so it is
  // compared in full and not by length.
  const std::string run(4u << 20, 'a');
  const std::string admitted = "https://" + run;
  std::optional<Answer> answer = open(json{{"path", admitted}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(describe(answer->reply), "ok null");
  ASSERT_EQ(fixture.state->launches.size(), 1u);
  EXPECT_EQ(fixture.state->launches[0].text, admitted);

  // A refused path of the same size gets the usual fixed refusal, which does not repeat the path.
  answer = open(json{{"path", "file:///" + run}, {"with", "firefox"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(describe(answer->reply), "failure " + json(kDefaultOpenRefusal).dump());
  EXPECT_EQ(fixture.state->launches.size(), 1u);
}

// The plug-in's setup action as start-up runs it: the scope from the manifest, the command in
// the bridge's registry.
TEST(ShellPluginSetup, BuildsTheScopeFromTheManifestAndRegistersTheCommand) {
  struct Case {
    const char* name;
    std::optional<json> shell_settings;  // nullopt: no entry, as in the shipped manifest
    const char* path;
    std::string reply;  // empty: setup fails with `error`
    const char* error;
  };
  // The pattern at the end asks for the start of the text after some letters, so no path can match
  // it and `open` set to false refuses everything.
  const std::string nothing_refusal =
      "Scoped command argument at position 0 was found, but failed regex validation bridge^";
  const Case cases[] = {
      {"shipped manifest", std::nullopt, "https://keymoor.example/", "ok null", nullptr},
      {"shipped manifest, refused", std::nullopt, "file:///x",
       "failure " + json(kDefaultOpenRefusal).dump(), nullptr},
      {"open false", json{{"open", false}}, "https://keymoor.example/",
       "failure " + json(nothing_refusal).dump(), nullptr},
      {"faulty text", json{{"open", "https://[a"}}, nullptr, "",
       "invalid regex ^(?:https://[a)$: missing ]: [a)$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = std::make_shared<testing::FakeState>();
    // Declared before the application that is given it, so it is destroyed after the application.
    testing::FakeShell shell(state);
    app::Manifest manifest = app::build_manifest().value();
    // The rows without settings stand for the shipped manifest only while that has no shell entry.
    // If one is added, this stops the test before those rows check something else.
    ASSERT_FALSE(manifest.plugin_settings.contains("shell"));
    if (c.shell_settings) manifest.plugin_settings["shell"] = *c.shell_settings;
    app::Application application(shell, std::move(manifest), {}, "test-invoke-key");
    std::ostringstream diagnostics;
    // Has to come before the plug-in's setup, which puts its command into the registry of the
    // running bridge.
    Status started = application.start_bridge(diagnostics);
    ASSERT_TRUE(started) << started.error().message;

    Status set_up = set_up_shell_plugin(application);
    if (c.error) {
      ASSERT_FALSE(set_up);
      EXPECT_EQ(set_up.error().message, c.error);
      // A failed setup must leave no command behind that would run without a valid scope.
      EXPECT_EQ(application.bridge()->commands().find(kOpenCommand), nullptr);
      continue;
    }
    ASSERT_TRUE(set_up) << set_up.error().message;
    const bridge::CommandHandler* handler = application.bridge()->commands().find(kOpenCommand);
    ASSERT_NE(handler, nullptr);
    // The path is null only in the row whose setup fails, and that row has already left the loop
    // body above.
    std::optional<Answer> answer = call(*handler, json{{"path", c.path}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(describe(answer->reply), c.reply);
    // The expected launches follow from the reply: an accepted path is launched once with no
    // program named, and a refused one not at all.
    const bool launched = c.reply == "ok null";
    const std::vector<Launch> expected =
        launched ? std::vector<Launch>{{c.path, std::nullopt}} : std::vector<Launch>{};
    EXPECT_EQ(state->launches, expected);
  }
}

}  // namespace
}  // namespace keymoor::plugins
