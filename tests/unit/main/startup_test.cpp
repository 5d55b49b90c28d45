/*
 * Runs whole start-ups on a fake shell and checks the exit status, the diagnostics and the order
 * of the shell's calls. A test arranges a FakeState, for instance with a failure text or a queued
 * user action, and hands it to run_program(), which supplies the platform functions and calls
 * startup::run(). The state is shared with the fake shell and outlives the run, so its calls,
 * windows and trays can be read afterwards. Two tests need no run: one checks how the builder
 * orders plug-ins, the other how the folder of a fixed web view runtime is found.
 */
#include "main/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/manifest.h"
#include "main/runtime_folder.h"
#include "plugins/path/path_rules.h"
#include "support/fake_shell.h"
#include "tray/tray.h"
#include "window/main_window.h"

namespace keymoor {
namespace {

using testing::FakeShell;
using testing::FakeState;

// Joins before it returns, so the work is over when the caller goes on and anything it holds by
// reference is still alive. The stack size is ignored, and the empty Status reports success.
Status on_new_thread(std::size_t, std::function<void()> work) {
  std::thread(std::move(work)).join();
  return {};
}

// The usual program: a "shell" plug-in that does nothing, and a setup that makes the window and
// then the tray. Tests add to it, or register "shell" again to put their own plug-in in its place.
startup::Builder program_builder() {
  startup::Builder builder;
  builder.plugin(app::Plugin{.name = "shell", .page_script = {}, .initialize = {}});
  builder.setup([](app::Application& application) -> Status {
    // A window that cannot be made ends the setup here with its own error, and no tray is tried.
    if (auto window = window::create_main_window(application); !window) {
      return std::unexpected(window.error());
    }
    return tray::create_tray(application);
  });
  return builder;
}

// The fake's record of the claim on the profile of the user's data folder.
std::string profile_claim_call() {
  // The separator is the native one, so the expected call matches on each system the test is built
  // for.
  const std::string separator(plugins::path_separator(plugins::native_path_style()));
  return "claim_profile /home/fake/folder-4" + separator + app::build_manifest().value().identifier;
}

struct Outcome {
  int status;
  std::string err;
};

// Fills in only the platform functions that the caller left empty, so a case can replace the
// thread start and still get the fake shell. An empty `err` in the outcome means that the run
// wrote no diagnostics.
Outcome run_program(const std::shared_ptr<FakeState>& state,
                    startup::Builder builder = program_builder(), startup::Platform platform = {}) {
  if (!platform.create_shell) platform.create_shell = FakeShell::factory(state);
  if (!platform.run_on_thread_with_stack) platform.run_on_thread_with_stack = on_new_thread;
  std::ostringstream err;
  int status = startup::run(std::move(builder), platform, err);
  return {status, err.str()};
}

// A repeated name drops the earlier entry and appends the new one: a, b, a leaves b, a, with the
// script "2" of the second a.
TEST(Builder, ReRegisteringAPluginReplacesItAndMovesItLast) {
  startup::Builder builder;
  builder.plugin({.name = "a", .page_script = "1", .initialize = {}});
  builder.plugin({.name = "b", .page_script = {}, .initialize = {}});
  builder.plugin({.name = "a", .page_script = "2", .initialize = {}});
  ASSERT_EQ(builder.plugins().size(), 2u);
  EXPECT_EQ(builder.plugins()[0].name, "b");
  EXPECT_EQ(builder.plugins()[1].name, "a");
  EXPECT_EQ(builder.plugins()[1].page_script, "2");
}

TEST(Startup, InitialisesPluginsInOrderThenCreatesWindowThenTray) {
  auto state = std::make_shared<FakeState>();
  std::vector<std::string> initialised;
  startup::Builder builder = program_builder();
  // Replaces the empty "shell" of program_builder(). The list must hold the name once, which shows
  // that the earlier entry is gone and that this one ran a single time.
  builder.plugin({.name = "shell", .page_script = {}, .initialize = [&](app::Application&) -> Status {
                    initialised.push_back("shell");
                    return {};
                  }});
  state->user_actions.push_back([&] { state->only_tray()->activate_menu_item("quit"); });
  Outcome run = run_program(state, std::move(builder));

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(initialised, std::vector<std::string>{"shell"});
  // The profile is claimed before the loop runs, and the setup's window and tray come after "run".
  // On quitting the tray goes first, and the window is hidden before it is destroyed.
  std::vector<std::string> expected{"create_shell",       profile_claim_call(), "run",
                                    "create_window main", "create_tray 4242-1", "quit 0",
                                    "remove_tray 4242-1", "hide main",
                                    "destroy_window main"};
  EXPECT_EQ(state->calls, expected);
  EXPECT_TRUE(state->environment.empty()) << "the shipped manifest sets no runtime folder";
}

TEST(Startup, BuiltInPluginsComeInTheirOrderAndTheProgramsPluginsAfterThem) {
  std::vector<std::string> names;
  for (const app::Plugin& plugin : startup::built_in_plugins()) names.push_back(plugin.name);
  std::vector<std::string> expected{"path",      "event", "window", "webview", "app",
                                    "resources", "image", "menu",   "tray",    "__BRIDGE_CHANNEL__"};
  EXPECT_EQ(names, expected);

  auto state = std::make_shared<FakeState>();
  std::vector<std::string> seen;
  startup::Builder builder;
  builder.plugin({.name = "shell", .page_script = {}, .initialize = {}});
  // Records the final order and asks for the exit at once, so this run needs neither a window nor
  // a queued user action.
  builder.setup([&](app::Application& application) -> Status {
    for (const app::Plugin& plugin : application.plugins()) seen.push_back(plugin.name);
    application.request_exit(0);
    return {};
  });
  EXPECT_EQ(run_program(state, std::move(builder)).status, 0);
  // In the application's list the program's own plug-in stands before the built-in ones: shell,
  // path, event and so on.
  expected.insert(expected.begin(), "shell");
  EXPECT_EQ(seen, expected);
}

TEST(Startup, ClosingTheLastWindowEndsWithStatusZeroAndRemovesTheTray) {
  auto state = std::make_shared<FakeState>();
  // user_close() tells whether the close went through; here no guard keeps the window.
  state->user_actions.push_back([&] { EXPECT_TRUE(state->window("main")->user_close()); });
  Outcome run = run_program(state);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(state->trays.empty());
  EXPECT_TRUE(state->windows.empty());
  // The window is already gone when the program ends, so the tray's removal is the last call. On a
  // quit with the window open, the window's destruction comes last instead.
  EXPECT_EQ(state->calls.back(), "remove_tray 4242-1");
}

TEST(Startup, TrayQuitEndsWithStatusZeroWhileTheWindowIsOpen) {
  auto state = std::make_shared<FakeState>();
  state->user_actions.push_back([&] { state->only_tray()->activate_menu_item("quit"); });
  EXPECT_EQ(run_program(state).status, 0);
  EXPECT_TRUE(state->trays.empty());
}

TEST(Startup, AKeptCloseLeavesTheWindowOpenAndQuitStillEnds) {
  auto state = std::make_shared<FakeState>();
  startup::Builder builder = program_builder();
  builder.plugin({.name = "keeper", .page_script = {}, .initialize = [](app::Application& a) -> Status {
                    // True means that the window is kept, so user_close() answers false for
                    // "main". The guard is set while plug-ins are initialised, which is before the
                    // setup makes the window.
                    a.close_guard = [](std::string_view label) { return label == "main"; };
                    return {};
                  }});
  state->user_actions.push_back([&] { EXPECT_FALSE(state->window("main")->user_close()); });
  // A second action, so that it looks at the window after the close attempt has been dealt with.
  // The guard still answers true for "main" here, yet quitting ends the program.
  state->user_actions.push_back([&] {
    EXPECT_NE(state->window("main"), nullptr);
    state->only_tray()->activate_menu_item("quit");
  });
  EXPECT_EQ(run_program(state, std::move(builder)).status, 0);
}

// Each case breaks one step, and the start of the message tells where: the thread, the part before
// the setup ("running the application failed"), or the setup itself ("Failed to setup app").
TEST(Startup, FatalPathsWriteOneLineAndEndWith101) {
  struct Case {
    const char* name;
    std::function<void(FakeState&, startup::Platform&)> arrange;
    std::string message;
  };
  const Case cases[] = {
      {"thread cannot start",
       [](FakeState&, startup::Platform& p) {
         // Never calls the work, so no shell is made. The reason given here does not reach the
         // output: the expected line is a fixed text about the stack.
         p.run_on_thread_with_stack = [](std::size_t, std::function<void()>) -> Status {
           return fail("Resource temporarily unavailable (os error 11)");
         };
       },
       "unable to create thread with 8MiB stack\n"},
      {"no display",
       [](FakeState& s, startup::Platform&) {
         s.create_shell_failure = "cannot open display: :99";
       },
       "running the application failed: cannot open display: :99\n"},
      {"no random source",
       [](FakeState& s, startup::Platform&) { s.random_failure = "getrandom failed"; },
       "running the application failed: Failed to draw the invoke key: getrandom failed\n"},
      {"window cannot be created",
       [](FakeState& s, startup::Platform&) {
         s.window_failure = "the web view runtime is missing";
       },
       "Failed to setup app: the web view runtime is missing\n"},
      {"tray cannot be created",
       [](FakeState& s, startup::Platform&) { s.tray_failure = "no notification area"; },
       "Failed to setup app: no notification area\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = std::make_shared<FakeState>();
    startup::Platform platform;
    c.arrange(*state, platform);
    // The platform goes in with create_shell empty, so run_program() adds the fake's factory and
    // keeps a thread function set by the case.
    Outcome run = run_program(state, program_builder(), platform);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.err, c.message);
    // This matters most for the tray case: its window was made before the tray failed, so an empty
    // list shows that it was taken down again.
    EXPECT_TRUE(state->windows.empty()) << "no window stays open";
    EXPECT_TRUE(state->trays.empty());
  }
}

TEST(Startup, AFailingPluginSetupIsFatal) {
  auto state = std::make_shared<FakeState>();
  startup::Builder builder = program_builder();
  builder.plugin({.name = "shell", .page_script = {}, .initialize = [](app::Application&) -> Status {
                    return fail("invalid regex (");
                  }});
  Outcome run = run_program(state, std::move(builder));
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.err, "running the application failed: invalid regex (\n");
  // The calls stop after the claim, with no "run": plug-ins are initialised once the profile is
  // claimed and before the loop starts, so a failure leaves no window or tray to remove.
  EXPECT_EQ(state->calls, (std::vector<std::string>{"create_shell", profile_claim_call()}));
}

TEST(Startup, WebViewDataThatCannotBeKeptCostsOneLineAndNotTheStart) {
  const std::string identifier = app::build_manifest().value().identifier;
  // Folders are joined by the rules of the system the shell was built for.
  const std::string separator(plugins::path_separator(plugins::native_path_style()));
  // The data folder comes first and the cache folder second, each ending in the manifest's
  // identifier. The first is also the path named in the profile claim.
  const platform::WebDataFolders kept{"/home/fake/folder-4" + separator + identifier,
                                      "/home/fake/folder-1" + separator + identifier};
  struct Case {
    const char* name;
    std::function<void(FakeState&)> arrange;
    std::optional<platform::WebDataFolders> web_data;
    std::string err;
  };
  // Each failing case expects no folders at all: a missing cache folder alone also gives up the
  // data folder, so the two are kept together or not at all.
  const Case cases[] = {
      {"kept", [](FakeState&) {}, kept, ""},
      {"a folder cannot be made private",
       [](FakeState& s) {
         s.web_data_failure = "cannot make /x/a private: Not a directory (os error 20)";
       },
       std::nullopt,
       "web view data is kept for this run only: cannot make /x/a private: Not a directory "
       "(os error 20)\n"},
      {"no data folder",
       [](FakeState& s) { s.missing_folders = {platform::KnownFolder::LocalData}; },
       std::nullopt,
       "web view data is kept for this run only: the user's data folder is unknown\n"},
      {"no cache folder",
       [](FakeState& s) { s.missing_folders = {platform::KnownFolder::Cache}; },
       std::nullopt,
       "web view data is kept for this run only: the user's cache folder is unknown\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = std::make_shared<FakeState>();
    c.arrange(*state);
    state->user_actions.push_back([&] { state->only_tray()->activate_menu_item("quit"); });
    Outcome run = run_program(state);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.err);
    // The fake refuses folders given after the first window, as the engine would ignore them.
    EXPECT_EQ(state->web_data, c.web_data);
    // Status 0 alone would not prove a real start, since a handed-over start ends with 0 too; the
    // window must have been made.
    EXPECT_NE(std::ranges::find(state->calls, "create_window main"), state->calls.end());
  }
}

// Covers three results of the claim: handed over to a running program, granted, and refused with a
// text.
TEST(Startup, ALaterStartOnTheProfileHandsOverAndTheRunningProgramComesForward) {
  const std::string claimed = profile_claim_call();
  auto later = std::make_shared<FakeState>();
  // Handing over counts as success: status 0, no output and no call after the claim.
  later->profile_claim = platform::ProfileClaim::HandedOver;
  Outcome handed = run_program(later);
  EXPECT_EQ(handed.status, 0);
  EXPECT_EQ(handed.err, "");
  EXPECT_EQ(later->calls, (std::vector<std::string>{"create_shell", claimed}))
      << "nothing is made: no window, no tray, no loop";

  auto first = std::make_shared<FakeState>();
  startup::Builder builder = program_builder();
  // Registers what the running program does when a later start reaches it; the fake triggers it
  // through on_later_start().
  builder.later_start(tray::show_and_focus_main_window);
  std::vector<std::string> answered;
  first->user_actions.push_back([&] {
    testing::FakeWindow& window = *first->window("main");
    // The window is put out of sight by hand and the call list emptied, so `answered` holds just
    // what the later start caused. It is copied before the quit adds its own calls.
    window.state_flags.minimized = true;
    window.state_flags.focused = false;
    first->calls.clear();
    first->on_later_start();
    answered = first->calls;
    first->only_tray()->activate_menu_item("quit");
  });
  EXPECT_EQ(run_program(first, std::move(builder)).status, 0);
  EXPECT_EQ(answered, (std::vector<std::string>{"restore main", "set_foreground main"}));

  auto stuck = std::make_shared<FakeState>();
  // A text in place of a ProfileClaim value is the failure: the run ends with 101 and the text
  // follows the usual prefix.
  stuck->profile_claim =
      std::string("another Keymoor runs on this profile (/p) and does not answer");
  Outcome refused = run_program(stuck);
  EXPECT_EQ(refused.status, 101);
  EXPECT_EQ(refused.err, "running the application failed: another Keymoor runs on this profile "
                         "(/p) and does not answer\n");
}

TEST(Startup, AWindowClosedWhileItIsMadeEndsTheProgramWithStatusZeroAndNoError) {
  auto state = std::make_shared<FakeState>();
  // The setup gets no usable window here, as in the failing case below, but the close counts as
  // the user's wish to end: status 0, no message and no tray left behind.
  state->closed_while_made = true;
  Outcome run = run_program(state);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(state->trays.empty());

  // A window that fails for any other reason still ends the start-up with 101.
  auto failing = std::make_shared<FakeState>();
  failing->window_failure = "the web view could not be made";
  Outcome failed = run_program(failing);
  EXPECT_EQ(failed.status, 101);
  EXPECT_EQ(failed.err, "Failed to setup app: the web view could not be made\n");
}

TEST(RuntimeFolder, OnlyAFixedRuntimeWithAKnownExecutableFolderSetsTheVariable) {
  using Mode = app::WebviewInstall::Mode;
#ifdef _WIN32
  const Result<std::string> exe = std::string("C:\\Program Files\\Keymoor\\keymoor.exe");
  const std::string runtime = "C:\\Program Files\\Keymoor\\runtime";
#else
  const Result<std::string> exe = std::string("/opt/keymoor/keymoor");
  const std::string runtime = "/opt/keymoor/runtime";
#endif
  // The folder is taken from the executable's path and joined with the manifest's:
  // /opt/keymoor/keymoor and "runtime" give /opt/keymoor/runtime.
  EXPECT_EQ(startup::fixed_runtime_folder({Mode::FixedRuntime, false, "runtime"}, exe), runtime);
  // Any folder named in the manifest is ignored when the mode is DownloadBootstrapper.
  EXPECT_EQ(startup::fixed_runtime_folder({Mode::DownloadBootstrapper, true, "runtime"}, exe),
            std::nullopt);
  // An unknown executable path gives no folder and does not pass the error on.
  EXPECT_EQ(startup::fixed_runtime_folder({Mode::FixedRuntime, false, "runtime"},
                                          std::unexpected(Error{"no /proc"})),
            std::nullopt);
  // A bare file name has no folder part, so there is nothing to join "runtime" to, and no path
  // relative to the working folder is made up.
  EXPECT_EQ(
      startup::fixed_runtime_folder({Mode::FixedRuntime, false, "runtime"}, std::string("keymoor")),
      std::nullopt);
}

}  // namespace
}  // namespace keymoor
