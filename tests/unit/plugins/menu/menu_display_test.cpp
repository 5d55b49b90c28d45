/*
 * Exercises the menu commands from the page's side and checks what the platform is told to show
 * and what the page hears back. A test creates menus and items as resources, refers to them by
 * resource id in later commands, and compares the command's textual answer. The fake window keeps
 * the last popup and menu bar as descriptions, which render turns into one line per top-level
 * item, and simulated clicks come back to the page as channel messages read through scripts().
 * Menus that stay on display are also followed through later changes, including changes made from
 * several threads at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plugins/menu/native_menu.h"
#include "unit/plugins/menu/menu_fixture.h"
#include "unit/plugins/menu/menu_render.h"

namespace keymoor::plugins {
namespace {

using nlohmann::json;

class MenuDisplay : public MenuFixture {
 protected:
  // Only exact matches of the recorded call text count, target included, so "maximize main" does
  // not count "unmaximize main".
  std::size_t calls_of(const std::string& call) const {
    return static_cast<std::size_t>(
        std::count(fixture.state->calls.begin(), fixture.state->calls.end(), call));
  }
};

TEST_F(MenuDisplay, PopupClicksReachTheItemsPageChannel) {
  const Made saved = make("MenuItem", {{"id", "save"}, {"text", "Save"}}, 7);
  // The items list mixes the two accepted forms: a [resource id, kind] pair for an item that
  // already exists, and an object describing one to create on the spot. Channel 8 is attached by
  // the handler string, while "quiet" gets no handler.
  const Made menu =
      make("Menu", {{"items",
                     {{saved.rid, "MenuItem"},
                      {{"kind", "Check"}, {"id", "wrap"}, {"handler", "__CHANNEL__:8"}},
                      {{"kind", "MenuItem"}, {"id", "quiet"}}}}});
  EXPECT_EQ(call("popup", {{"rid", menu.rid}, {"kind", "Menu"}}), "null");
  ASSERT_TRUE(main_window->last_popup);
  EXPECT_EQ(render(*main_window->last_popup),
            (std::vector<std::string>{R"(Normal save "Save")", R"(Check wrap "" unchecked)",
                                      R"(Normal quiet "")"}));
  EXPECT_EQ(main_window->last_popup_at, std::nullopt);

  // The last argument of channel_message is an index counted per channel from 0. The four clicks
  // therefore give index 0 on channel 7, index 0 on channel 8, nothing for "quiet", which has no
  // channel, and index 1 on channel 7.
  ASSERT_TRUE(main_window->activate_popup_item("save"));
  ASSERT_TRUE(main_window->activate_popup_item("wrap"));
  ASSERT_TRUE(main_window->activate_popup_item("quiet"));
  ASSERT_TRUE(main_window->activate_popup_item("save"));
  EXPECT_EQ(scripts(), (std::vector<std::string>{channel_message(7, R"("save")", 0),
                                                 channel_message(8, R"("wrap")", 0),
                                                 channel_message(7, R"("save")", 1)}));
  // A check item flips as the user clicks it.
  EXPECT_EQ(call("is_checked",
                 {{"rid", value("get", {{"rid", menu.rid}, {"kind", "Menu"}, {"id", "wrap"}})[0]}}),
            "true");

  // The popup keeps working after the page let go of the menu's and the item's ids.
  ASSERT_TRUE(table().close(menu.rid));
  ASSERT_TRUE(table().close(saved.rid));
  ASSERT_TRUE(main_window->activate_popup_item("save"));
  // Two messages went out on channel 7 earlier, so this one has index 2: closing the resource ids
  // did not restart the channel's numbering.
  EXPECT_EQ(scripts().back(), channel_message(7, R"("save")", 2));
}

TEST_F(MenuDisplay, PopupPlacesTheMenuWhereThePageSays) {
  // A scale other than 1 is needed to tell logical positions from physical ones. Logical {10,
  // 20.5} becomes 10 * 1.5 = 15 and 20.5 * 1.5 = 30.75, rounded to 31, while bare and Physical
  // positions pass through unscaled.
  fixture.state->monitors[0].scale_factor = 1.5;
  const Made menu = make("Menu", {{"items", {{{"kind", "MenuItem"}, {"id", "a"}}}}});
  const Made sub = make("Submenu", {{"items", {{{"kind", "MenuItem"}, {"id", "b"}}}}});
  const std::string at_error =
      "error: invalid args `at` for command `popup`: expected a position {x, y}, "
      "{Physical: {x, y}} or {Logical: {x, y}}, found ";
  // A row holds only the arguments that vary; the loop adds the menu's rid and kind. The position
  // is compared only for rows that succeed.
  struct Row {
    json arguments;
    std::string answer;
    std::optional<platform::PhysicalPosition> at;
  };
  const std::vector<Row> rows = {
      {json::object(), "null", std::nullopt},
      {{{"at", nullptr}, {"window", ""}}, "null", std::nullopt},
      {{{"at", {{"x", 10}, {"y", -20}}}, {"window", "main"}},
       "null",
       platform::PhysicalPosition{10, -20}},
      {{{"at", {{"Physical", {{"x", 10}, {"y", 20}}}}}},
       "null",
       platform::PhysicalPosition{10, 20}},
      {{{"at", {{"Logical", {{"x", 10}, {"y", 20.5}}}}}},
       "null",
       platform::PhysicalPosition{15, 31}},
      {{{"at", {{"Logical", {{"x", "a"}}}}}}, at_error + R"({"Logical":{"x":"a"}})", std::nullopt},
      {{{"at", {1, 2}}}, at_error + "[1,2]", std::nullopt},
      {{{"window", "other"}}, "error: window not found", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.dump());
    // Without this reset, the popup of an earlier row would make a refused row look as if it had
    // opened one.
    main_window->last_popup.reset();
    json body = row.arguments;
    body["rid"] = menu.rid;
    body["kind"] = "Menu";
    EXPECT_EQ(call("popup", body), row.answer);
    EXPECT_EQ(main_window->last_popup.has_value(), row.answer == "null");
    if (row.answer == "null") {
      EXPECT_EQ(main_window->last_popup_at, row.at);
    }
  }

  // A submenu can be popped up on its own, and what appears is its children, without a line for
  // the submenu itself.
  EXPECT_EQ(call("popup", {{"rid", sub.rid}, {"kind", "Submenu"}}), "null");
  EXPECT_EQ(render(*main_window->last_popup), std::vector<std::string>{R"(Normal b "")"});

  // A refusal by the platform reaches the page as an error answer carrying the platform's text
  // after "menu error: ".
  fixture.state->menu_failure = "the pointer is grabbed";
  EXPECT_EQ(call("popup", {{"rid", menu.rid}, {"kind", "Menu"}}),
            "error: menu error: the pointer is grabbed");
}

TEST_F(MenuDisplay, WindowMenuAnswersTheOneBefore) {
  const Made first = make(
      "Menu", {{"id", "first"},
               {"items", {{{"kind", "MenuItem"}, {"id", "one"}, {"handler", "__CHANNEL__:3"}}}}});
  const Made second =
      make("Menu", {{"id", "second"}, {"items", {{{"kind", "MenuItem"}, {"id", "two"}}}}});
  // The answer is the menu that was replaced, so the first call answers null. Leaving out the
  // window argument puts the menu on the main window here.
  EXPECT_EQ(call("set_as_window_menu", {{"rid", first.rid}}), "null");
  ASSERT_TRUE(main_window->menu_bar);
  EXPECT_EQ(render(*main_window->menu_bar), std::vector<std::string>{R"(Normal one "")"});
  ASSERT_TRUE(main_window->activate_menu_bar_item("one"));
  EXPECT_EQ(scripts(), std::vector<std::string>{channel_message(3, R"("one")", 0)});

  EXPECT_EQ(call("set_as_window_menu", {{"rid", second.rid}, {"window", "main"}}),
            json::array({first.rid, "first"}).dump());
  EXPECT_EQ(render(*main_window->menu_bar), std::vector<std::string>{R"(Normal two "")"});

  // A menu the page let go of comes back under a new resource id.
  ASSERT_TRUE(table().close(second.rid));
  const json before = value("set_as_window_menu", {{"rid", first.rid}});
  ASSERT_TRUE(before.is_array());
  EXPECT_NE(before[0], second.rid);
  EXPECT_EQ(before[1], "second");
  // The fresh id must lead to a live entry in the table, so the page can go on using the menu it
  // had closed.
  EXPECT_EQ(entry(before[0].get<app::ResourceId>())->item_id(), "second");

  EXPECT_EQ(call("set_as_window_menu", {{"rid", first.rid}, {"window", "other"}}),
            "error: window not found");
  fixture.state->menu_failure = "no menu bar here";
  EXPECT_EQ(call("set_as_window_menu", {{"rid", first.rid}}),
            "error: menu error: no menu bar here");
}

TEST_F(MenuDisplay, AppMenuGoesToEveryWindow) {
  // The second window is open before the application menu is set, so one command has two menu bars
  // to fill.
  testing::FakeWindow* other = open_window("other");
  const Made first =
      make("Menu", {{"id", "first"}, {"items", {{{"kind", "MenuItem"}, {"id", "one"}}}}});
  const Made second = make("Menu", {{"id", "second"}});
  EXPECT_EQ(call("set_as_app_menu", {{"rid", first.rid}}), "null");
  for (testing::FakeWindow* window : {main_window, other}) {
    ASSERT_TRUE(window->menu_bar);
    EXPECT_EQ(render(*window->menu_bar), std::vector<std::string>{R"(Normal one "")"});
  }
  EXPECT_EQ(call("set_as_app_menu", {{"rid", second.rid}}),
            json::array({first.rid, "first"}).dump());
  // An empty menu still counts as a menu: the bar is present with no items, which differs from
  // having no bar.
  EXPECT_TRUE(other->menu_bar && other->menu_bar->items.empty());
  // The application menu is what each window showed before its own.
  EXPECT_EQ(call("set_as_window_menu", {{"rid", first.rid}, {"window", "other"}}),
            json::array({second.rid, "second"}).dump());
  // The last argument names the webview the call comes from, and an unknown one is refused even
  // though the menu itself exists.
  EXPECT_EQ(call("set_as_app_menu", {{"rid", second.rid}}, "nowhere"), "error: webview not found");
}

TEST_F(MenuDisplay, ShownMenusFollowTheirChanges) {
  const Made menu =
      make("Menu", {{"items",
                     {{{"kind", "Submenu"},
                       {"id", "edit"},
                       {"text", "Edit"},
                       {"items", {{{"kind", "Check"}, {"id", "wrap"}, {"text", "Wrap"}}}}}}}});
  // The lookup goes down into submenus: "wrap" sits inside "edit" but is found from the top menu.
  // The first element of the answer is the resource id used in the later commands.
  const json wrap = value("get", {{"rid", menu.rid}, {"kind", "Menu"}, {"id", "wrap"}});
  const json edit = value("get", {{"rid", menu.rid}, {"kind", "Menu"}, {"id", "edit"}});
  ASSERT_EQ(call("set_as_window_menu", {{"rid", menu.rid}}), "null");

  EXPECT_EQ(call("set_text", {{"rid", wrap[0]}, {"kind", "Check"}, {"text", "Wrap lines"}}),
            "null");
  // The Copy item is given no text, so the "Copy" label rendered below is supplied for it, along
  // with its role.
  EXPECT_EQ(
      call("append", {{"rid", edit[0]},
                      {"kind", "Submenu"},
                      {"items", {{{"kind", "Predefined"}, {"id", "copy"}, {"item", "Copy"}}}}}),
      "null");
  // The shell is run before the menu bar is read, so that updates still waiting there have reached
  // the window.
  fixture.shell.run_until_idle();
  EXPECT_EQ(
      render(*main_window->menu_bar),
      std::vector<std::string>{
          R"(Submenu edit "Edit" [Check wrap "Wrap lines" unchecked, Normal copy "Copy" role=Copy])"});

  // A click flips the check mark, and the menu bar shows it.
  ASSERT_TRUE(main_window->activate_menu_bar_item("wrap"));
  fixture.shell.run_until_idle();
  EXPECT_EQ(main_window->menu_bar->items[0].children[0].checked, true);

  // Once another menu took its place, changes to the old one stay out of the window.
  const Made other = make("Menu");
  ASSERT_EQ(call("set_as_window_menu", {{"rid", other.rid}}),
            json::array({menu.rid, menu.id}).dump());
  // The count is taken after the swap, which sets a menu on the window itself; any later increase
  // could only come from the change to the old menu.
  const std::size_t shown = calls_of("set_menu main");
  EXPECT_EQ(call("set_text", {{"rid", wrap[0]}, {"kind", "Check"}, {"text", "Gone"}}), "null");
  fixture.shell.run_until_idle();
  EXPECT_EQ(calls_of("set_menu main"), shown);
  EXPECT_TRUE(main_window->menu_bar->items.empty());
}

TEST_F(MenuDisplay, KeepShownTellsOfChangesUntilLetGo) {
  const Made menu = make("Menu", {{"items", {{{"kind", "MenuItem"}, {"id", "a"}, {"text", "A"}}}}});
  const Made elsewhere = make("MenuItem", {{"id", "z"}});
  const json a = value("get", {{"rid", menu.rid}, {"kind", "Menu"}, {"id", "a"}});
  auto native = menu_from_reference(json::array({menu.rid, "Menu"}), table(), "menu", "new");
  ASSERT_TRUE(native);
  // The callback holds a reference to this vector, so it is declared before the handle and
  // outlives it.
  std::vector<std::vector<std::string>> told;
  std::shared_ptr<void> kept =
      (*native)->keep_shown([&told](const platform::MenuDescription& description) {
        told.push_back(render(description));
      });

  EXPECT_EQ(call("set_text", {{"rid", a[0]}, {"kind", "MenuItem"}, {"text", "B"}}), "null");
  // This item is not in the menu, so renaming it must add nothing to the record.
  EXPECT_EQ(call("set_text", {{"rid", elsewhere.rid}, {"kind", "MenuItem"}, {"text", "Y"}}),
            "null");
  EXPECT_EQ(call("remove_at", {{"rid", menu.rid}, {"kind", "Menu"}, {"position", 0}}), a.dump());
  // Dropping the handle ends the reports, so the append that follows goes unrecorded although it
  // succeeds.
  kept.reset();
  EXPECT_EQ(call("append",
                 {{"rid", menu.rid}, {"kind", "Menu"}, {"items", {{elsewhere.rid, "MenuItem"}}}}),
            "null");
  // Exactly two reports are expected: the rename, then the removal, which leaves an empty menu.
  // Registering the callback made no report of its own.
  EXPECT_EQ(told, (std::vector<std::vector<std::string>>{{R"(Normal a "B")"}, {}}));
}

TEST_F(MenuDisplay, ChangesFromSeveralThreadsAreAllShown) {
  const Made menu = make("Menu", {{"items",
                                   {{{"kind", "Submenu"},
                                     {"id", "view"},
                                     {"items", {{{"kind", "Check"}, {"id", "wrap"}}}}}}}});
  auto root = std::dynamic_pointer_cast<MenuContainer>(entry(menu.rid));
  ASSERT_NE(root, nullptr);
  // These pointers keep both entries alive and reachable while the submenu is out of the menu,
  // when a lookup from the root would not find them.
  std::shared_ptr<MenuEntry> view = root->find_inside("view");
  std::shared_ptr<MenuEntry> wrap = root->find_inside("wrap");
  std::atomic<int> told{0};
  std::atomic<int> landed{0};
  // The counter is atomic because three threads change the menu while the callback is registered.
  // The returned handle has to stay in scope for the reports to continue.
  std::shared_ptr<void> kept =
      root->keep_shown([&told](const platform::MenuDescription&) { ++told; });
  constexpr int rounds = 300;
  {
    // The threads are joined at the end of the enclosing block, so the checks after it see the
    // finished state. The last rename writes "299", whatever the interleaving.
    std::jthread renaming([&] {
      for (int i = 0; i < rounds; ++i) EXPECT_TRUE(wrap->set_text(std::to_string(i)));
    });
    // Only this thread moves the submenu, and each round puts it back, so both calls must succeed
    // every time and the submenu is in place at the end.
    std::jthread moving([&] {
      for (int i = 0; i < rounds; ++i) {
        EXPECT_TRUE(root->remove(*view));
        EXPECT_TRUE(root->insert(0, {view}));
      }
    });
    // What activate does, counting the clicks that find the item: one made while the
    // submenu is out of the menu finds nothing and flips nothing.
    std::jthread clicking([&] {
      for (int i = 0; i < rounds; ++i) {
        if (std::shared_ptr<MenuEntry> found = root->find_inside("wrap")) {
          found->fire(std::nullopt);
          ++landed;
        }
      }
    });
  }
  // The item starts unchecked and each landed click flips it once, so only the parity matters: 300
  // landed clicks leave it unchecked, 299 leave it checked. A lost flip would show up as the wrong
  // mark.
  const std::string mark = landed.load() % 2 == 0 ? "unchecked" : "checked";
  EXPECT_EQ(render(root->description()),
            std::vector<std::string>{R"(Submenu view "" [Check wrap "299" )" + mark + "]"});
  EXPECT_GE(told.load(), rounds) << "every move was shown";
}

TEST_F(MenuDisplay, PredefinedItemsDoTheirJobs) {
  const Made menu = make("Menu", {{"items",
                                   {{{"kind", "Predefined"}, {"id", "max"}, {"item", "Maximize"}},
                                    {{"kind", "Predefined"}, {"id", "min"}, {"item", "Minimize"}},
                                    {{"kind", "Predefined"}, {"id", "quit"}, {"item", "Quit"}}}}});
  ASSERT_EQ(call("set_as_window_menu", {{"rid", menu.rid}}), "null");
  // Maximize works as a toggle: the first click maximizes the window and the second restores it.
  ASSERT_TRUE(main_window->activate_menu_bar_item("max"));
  EXPECT_TRUE(main_window->state_flags.maximized);
  ASSERT_TRUE(main_window->activate_menu_bar_item("max"));
  EXPECT_FALSE(main_window->state_flags.maximized);
  ASSERT_TRUE(main_window->activate_menu_bar_item("min"));

  // Outside a window (a tray icon's menu) there is no window to maximise.
  auto native = menu_from_reference(json::array({menu.rid, "Menu"}), table(), "menu", "new");
  ASSERT_TRUE(native);
  (*native)->activate("max");
  // Both counts come from the two menu bar clicks above; staying at one each shows that the
  // activation outside a window left the main window alone.
  EXPECT_EQ(calls_of("maximize main"), 1u);
  EXPECT_EQ(calls_of("unmaximize main"), 1u);

  ASSERT_TRUE(main_window->activate_menu_bar_item("quit"));
  // The effect of Quit is checked through the result of running the shell, not through a call on
  // the window.
  EXPECT_EQ(fixture.shell.run_until_idle(), 0);
}

}  // namespace
}  // namespace keymoor::plugins
