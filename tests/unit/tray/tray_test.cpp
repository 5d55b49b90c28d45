/*
 * Runs the tray icon against the fake platform, from its description to what its events and menu
 * entries set off. Each test builds a fresh TrayFixture, raises an event or picks an entry on the
 * fake tray, and compares the window calls recorded in the shared state. Quitting is the
 * exception: it leaves no window call, so the tests run the loop and look at its result instead.
 */
#include "tray/tray.h"

#include <gtest/gtest.h>

#include "support/app_fixture.h"
#include "window/main_window.h"

namespace keymoor::tray {
namespace {

using platform::MouseButton;
using platform::TrayEvent;
using testing::AppFixture;

// The main window exists before the tray is made. Creating both may record calls of its own, so
// the list is cleared last and a test sees just what its own action caused.
struct TrayFixture : AppFixture {
  TrayFixture() {
    EXPECT_TRUE(window::create_main_window(application));
    EXPECT_TRUE(create_tray(application));
    state->calls.clear();
  }
  testing::FakeTray& tray() { return *state->only_tray(); }
  testing::FakeWindow& window() { return *state->window("main"); }
};

TEST(Tray, HasTheIconTooltipAndTwoEntries) {
  TrayFixture f;
  const platform::TrayDescription& d = f.tray().description();
  EXPECT_EQ(d.id, "4242-1");
  EXPECT_EQ(d.tooltip, "Keymoor");
  EXPECT_FALSE(d.title);
  EXPECT_TRUE(d.menu_on_left_click);
  ASSERT_TRUE(d.menu);
  ASSERT_EQ(d.menu->items.size(), 2u);
  EXPECT_EQ(d.menu->items[0].id, "show");
  EXPECT_EQ(d.menu->items[0].text, "Show Keymoor");
  EXPECT_EQ(d.menu->items[1].id, "quit");
  EXPECT_EQ(d.menu->items[1].text, "Quit");
  for (const platform::MenuItem& item : d.menu->items) {
    EXPECT_EQ(item.kind, platform::MenuItemKind::Normal);
    EXPECT_TRUE(item.enabled);
    EXPECT_FALSE(item.accelerator);
  }
  const platform::ImageView icon = f.application.manifest().default_window_icon;
  EXPECT_EQ(f.tray().icon_pixels(), std::vector<std::uint8_t>(icon.rgba.begin(), icon.rgba.end()));
  // The tray took the number 1 at creation, so the next id asked for ends in 2.
  EXPECT_EQ(f.application.next_tray_id(), "4242-2");
}

TEST(Tray, DoubleClickOfAnyButtonBringsTheWindowForward) {
  for (MouseButton button : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
    SCOPED_TRACE(static_cast<int>(button));
    TrayFixture f;
    f.tray().raise({.kind = TrayEvent::Kind::DoubleClick, .button = button});
    // The window is neither hidden nor minimised here, so raising it is the single call, with no
    // show or restore before it.
    EXPECT_EQ(f.state->calls, std::vector<std::string>{"set_foreground main"});
  }
}

TEST(Tray, OtherEventsAndEntriesDoNothing) {
  TrayFixture f;
  for (TrayEvent::Kind kind : {TrayEvent::Kind::Click, TrayEvent::Kind::Enter,
                               TrayEvent::Kind::Move, TrayEvent::Kind::Leave}) {
    f.tray().raise({.kind = kind});
  }
  f.tray().activate_menu_item("settings");
  f.tray().activate_menu_item("");
  EXPECT_TRUE(f.state->calls.empty());
  // An exit would travel through the loop without touching the call list, so the loop has to be
  // run to show that none was posted.
  EXPECT_EQ(f.shell.run_until_idle(), testing::FakeShell::still_running);
}

TEST(Tray, ShowEntryRestoresAMinimisedWindowAndBringsItForward) {
  TrayFixture f;
  f.window().state_flags.minimized = true;
  f.tray().activate_menu_item("show");
  EXPECT_EQ(f.state->calls, (std::vector<std::string>{"restore main", "set_foreground main"}));
  f.state->calls.clear();
  // A window that already has the focus gets no calls at all, so the flag is cleared to give the
  // double click something to do.
  f.window().state_flags.focused = false;
  f.tray().raise({.kind = TrayEvent::Kind::DoubleClick});
  EXPECT_EQ(f.state->calls, std::vector<std::string>{"set_foreground main"});
}

TEST(Tray, QuitPostsAnExitWithStatusZero) {
  TrayFixture f;
  f.tray().activate_menu_item("quit");
  EXPECT_FALSE(f.state->exit_code) << "the exit travels through the loop";
  EXPECT_EQ(f.shell.run_until_idle(), 0);
  EXPECT_TRUE(f.state->trays.empty());
}

TEST(Tray, WithoutTheMainWindowBothActionsDoNothing) {
  TrayFixture f;
  f.state->user_actions.push_back([] {});
  f.window().state_flags.focused = false;
  f.application.close_guard = nullptr;
  // Destroying the only window ends the application; the handlers must still be harmless.
  f.window().destroy();
  // Drops whatever the destruction recorded. The handlers are then called directly, so the check
  // needs no tray to be left.
  f.state->calls.clear();
  show_and_focus_main_window(f.application);
  handle_tray_event(f.application, {.kind = TrayEvent::Kind::DoubleClick});
  handle_menu_event(f.application, "show");
  EXPECT_TRUE(f.state->calls.empty());
}

}  // namespace
}  // namespace keymoor::tray
