/*
 * Tests the main window on the fake platform: its description, its placement, the handling of
 * navigations and page loads, and the calls that show it and bring it forward. Most tests take an
 * AppFixture, create the window through the application and then drive the fake window as a web
 * view would. The last test works on bare fake windows instead, so that it can set their flags and
 * the number of foreground refusals for each case.
 */
#include "window/main_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>

#include "bridge/transport/posted_message.h"
#include "support/app_fixture.h"
#include "window/navigation.h"

namespace keymoor::window {
namespace {

using testing::AppFixture;

TEST(MainWindow, IsDescribedWithEveryAttributeOfTheProgram) {
  AppFixture f;
  platform::WindowDescription d = main_window_description(f.application);
  EXPECT_EQ(d.label, "main");
  EXPECT_EQ(d.url, "https://keymoor.example/");
  EXPECT_EQ(d.title, "Keymoor \xE2\x80\x94 Password Manager");
  // The size counts UTF-8 bytes: 8 before the dash, 3 for it and 17 after it.
  EXPECT_EQ(d.title.size(), 28u);  // the dash is three bytes
  EXPECT_EQ(d.inner_size, (platform::LogicalSize{1200, 800}));
  EXPECT_TRUE(d.resizable);
  ASSERT_TRUE(d.icon);
  EXPECT_EQ(d.icon->rgba.size(), 262144u);
  EXPECT_TRUE(d.on_navigation && d.on_page_load && d.on_event);
}

// The description reflects the bridge's state at the moment it is made, so the bridge has to be
// started before the window is described.
TEST(MainWindow, HandsTheBridgesEndpointsAndTextLimitToTheWebView) {
  AppFixture f;
  EXPECT_EQ(main_window_description(f.application).max_posted_message_bytes,
            std::numeric_limits<std::size_t>::max());  // no bridge, no endpoints
  std::ostringstream diagnostics;
  ASSERT_TRUE(f.application.start_bridge(diagnostics));
  platform::WindowDescription d = main_window_description(f.application);
  EXPECT_TRUE(d.on_protocol && d.on_posted_message);
  EXPECT_EQ(d.max_posted_message_bytes, bridge::kMaxPostedMessageBytes);
}

TEST(MainWindow, IsCreatedCentredOnThePrimaryMonitorsWorkArea) {
  AppFixture f;
  // This monitor lies to the left of the origin, so its work area starts at a negative x that has
  // to be carried into the window's position.
  f.state->monitors.push_back({.name = "big", .bounds = {{-2560, 0}, {2560, 1440}},
                               .work_area = {{-2560, 0}, {2560, 1400}}, .scale_factor = 1.5});
  f.state->primary_monitor = 1;
  auto window = create_main_window(f.application);
  ASSERT_TRUE(window) << window.error().message;
  EXPECT_EQ(f.application.window("main"), *window);
  const auto& position = f.state->window("main")->description().position;
  ASSERT_TRUE(position);
  // Frame at 1.5: 12, 47, 12, 12 → outer 1824 x 1259.
  EXPECT_DOUBLE_EQ(position->x, ((2560 - 1824) / 2 - 2560) / 1.5);
  // Integer division on purpose: 141 / 2 gives 70 whole pixels, and only then comes the scale.
  // Likewise x is (368 - 2560) / 1.5.
  EXPECT_DOUBLE_EQ(position->y, ((1400 - 1259) / 2) / 1.5);

  // Labels are unique: a second window under the same one is an error and does not replace the
  // first.
  auto again = create_main_window(f.application);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "a window with label `main` already exists");
}

TEST(MainWindow, RoutesNavigationsAndPageLoads) {
  AppFixture f;
  ASSERT_TRUE(create_main_window(f.application));
  testing::FakeWindow& w = *f.state->window("main");
  // Makes the launch of an outside address fail. The navigation must be cancelled all the same,
  // and the attempt is still recorded.
  f.state->launch_failure = "no handler (os error 2)";

  EXPECT_EQ(w.navigate("https://keymoor.example/login"), platform::NavigationDecision::Allow);
  EXPECT_EQ(w.navigate("https://elsewhere.test/"), platform::NavigationDecision::Cancel);
  EXPECT_EQ(f.state->launches, (std::vector<testing::Launch>{{"https://elsewhere.test/", {}}}));

  w.page_load(platform::PageLoadKind::Started, "https://keymoor.example/");
  w.page_load(platform::PageLoadKind::Finished, "not a url");
  // Neither the start of a load nor a finished load whose address does not parse gets the link
  // script; only the finished load of the service's page below does.
  EXPECT_TRUE(f.state->scripts["main"].empty());
  w.page_load(platform::PageLoadKind::Finished, "https://keymoor.example/");
  EXPECT_EQ(f.state->scripts["main"], std::vector<std::string>{std::string(link_hook_script())});
}

TEST(MainWindow, LaunchesAFewLinksOfALoopAndCancelsEveryOne) {
  AppFixture f;
  ASSERT_TRUE(create_main_window(f.application));
  testing::FakeWindow& w = *f.state->window("main");
  // Spent an hour ahead of the clock but for one launch, the budget stays so during the test.
  const auto ahead = app::LaunchLimits::Clock::now() + std::chrono::hours(1);
  // Starts at 1 to leave a single launch in the budget. The takes are dated an hour ahead, so time
  // passing during the test refills nothing.
  for (std::uint32_t i = 1; i < app::kLaunchBurst; ++i) {
    ASSERT_TRUE(f.application.launch_limits().take("main", ahead));
  }
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(w.navigate("mailto:someone@elsewhere.test"), platform::NavigationDecision::Cancel);
  }
  // Of the hundred navigations the first uses up the last launch; the other 99 are cancelled
  // without launching anything.
  EXPECT_EQ(f.state->launches, (std::vector<testing::Launch>{{"mailto:someone@elsewhere.test", {}}}));
  // The service's own pages need no launch, so an empty budget does not hold them up.
  EXPECT_EQ(w.navigate("https://keymoor.example/"), platform::NavigationDecision::Allow);
}

// Each new document the web view commits starts the next generation, whatever its address; a
// finished load starts none.
TEST(MainWindow, CountsTheDocumentsItsWebViewCommits) {
  AppFixture f;
  ASSERT_TRUE(create_main_window(f.application));
  testing::FakeWindow& w = *f.state->window("main");
  EXPECT_EQ(f.application.document_generation("main"), 0u);
  w.page_load(platform::PageLoadKind::Started, "https://keymoor.example/");
  EXPECT_EQ(f.application.document_generation("main"), 1u);
  w.page_load(platform::PageLoadKind::Finished, "https://keymoor.example/");
  EXPECT_EQ(f.application.document_generation("main"), 1u);
  w.page_load(platform::PageLoadKind::Started, "not a url");
  EXPECT_EQ(f.application.document_generation("main"), 2u);
  // Generations are kept by label, and a label that has had no document reads as zero.
  EXPECT_EQ(f.application.document_generation("other"), 0u);
}

TEST(ShowFocusAndBringForward, FollowTheWindowsState) {
  struct Case {
    const char* name;
    platform::WindowFlags flags;
    // How many attempts to take the foreground the fake turns down before it accepts one.
    int refusals;
    std::vector<std::string> show_and_focus;  // show_window, then focus_window
    std::vector<std::string> bring_forward;
  };
  platform::WindowFlags hidden;
  hidden.visible = false;
  platform::WindowFlags minimised;
  minimised.minimized = true;
  // The focus flag alone does not mean that a window is in front: this one still has to be
  // restored and raised.
  platform::WindowFlags minimised_in_front = minimised;
  minimised_in_front.focused = true;
  platform::WindowFlags in_front;
  in_front.focused = true;
  // The default flags: visible, not minimised and without the focus.
  platform::WindowFlags behind;
  const std::vector<std::string> front{"set_foreground main"};
  const std::vector<std::string> retried{"set_foreground main", "nudge_foreground_lock",
                                         "set_foreground main"};
  const Case cases[] = {
      {"hidden: shown, then brought to the front", hidden, 0,
       {"show main", "set_foreground main"}, {"show main", "set_foreground main"}},
      {"minimised: show and focus leave it; bring_forward restores it", minimised, 0, {},
       {"restore main", "set_foreground main"}},
      {"minimised while it had the focus", minimised_in_front, 0, {},
       {"restore main", "set_foreground main"}},
      {"minimised, the foreground refused once", minimised, 1, {},
       {"restore main", "set_foreground main", "nudge_foreground_lock", "set_foreground main"}},
      {"already in front: nothing", in_front, 0, {}, {}},
      {"behind another window", behind, 0, front, front},
      {"foreground refused once: one retry after the nudge", behind, 1, retried, retried},
      {"refused twice: no third try", behind, 2, retried, retried},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool forward : {false, true}) {
      SCOPED_TRACE(forward ? "bring_forward" : "show_window, focus_window");
      // Calls and refusals are used up by a run, so each direction starts from a fresh state and
      // window.
      auto state = std::make_shared<testing::FakeState>();
      testing::FakeWindow w(state, platform::WindowDescription{.label = "main"});
      w.state_flags = c.flags;
      state->foreground_refusals = c.refusals;
      if (forward) {
        // True even in the row that is refused twice: failing to get the foreground is not
        // reported as an error.
        EXPECT_TRUE(bring_forward(w));
        EXPECT_FALSE(w.state_flags.minimized);
      } else {
        EXPECT_TRUE(show_window(w));
        EXPECT_TRUE(focus_window(w));
      }
      EXPECT_EQ(state->calls, forward ? c.bring_forward : c.show_and_focus);
    }
  }
}

}  // namespace
}  // namespace keymoor::window
