/*
 * Drives the menu commands over the bridge: a page makes objects with `new`, gets a resource id
 * and an item id for each, and uses the resource id in later calls. Results are checked by listing
 * a menu's items or by rendering an object's description as text. Three rules run through the
 * tests: the kind named in a call must be the object's own, a refused call changes nothing, and a
 * closed resource id is refused wherever it appears. The fixture makes the calls and gives access
 * to the resource table and the evaluated scripts.
 */
#include "plugins/menu/menu_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/image/image.h"
#include "plugins/menu/menu_arguments.h"
#include "plugins/menu/menu_kind.h"
#include "plugins/menu/native_menu.h"
#include "unit/plugins/menu/menu_fixture.h"
#include "unit/plugins/menu/menu_render.h"

namespace keymoor::plugins {
namespace {

using nlohmann::json;

// The answer in two cases that the tests keep apart: the object's kind lacks the operation, or the
// kind named in the call is not the object's. An id that is not in the table gives another text.
const std::string kUnexpected = "error: unexpected menu item kind";

class MenuCommands : public MenuFixture {
 protected:
  // The items of menu `rid` as "id:kind".
  std::vector<std::string> ids(app::ResourceId rid, std::string_view kind = "Menu") {
    std::vector<std::string> out;
    // A reference that comes back from a command is [resource id, item id, kind], while one sent
    // to a command is [resource id, kind]. The resource id is left out of the result, because
    // items made inside a menu get theirs only on being listed and a test cannot know it
    // beforehand.
    for (const json& reference : value("items", {{"rid", rid}, {"kind", kind}})) {
      out.push_back(reference[1].get<std::string>() + ":" + reference[2].get<std::string>());
    }
    return out;
  }
};

TEST_F(MenuCommands, RegistersEveryCommandWithItsExecution) {
  // These three must be registered as Async and every other name in the list as Sync. A command
  // that is registered but not listed goes unnoticed, so a new one has to be added to the list
  // below.
  const std::set<std::string> async = {"popup", "set_as_app_menu", "set_as_window_menu"};
  for (std::string_view name : {"new",
                                "create_default",
                                "append",
                                "prepend",
                                "insert",
                                "remove",
                                "remove_at",
                                "items",
                                "get",
                                "popup",
                                "set_as_app_menu",
                                "set_as_window_menu",
                                "set_as_windows_menu_for_nsapp",
                                "set_as_help_menu_for_nsapp",
                                "text",
                                "set_text",
                                "is_enabled",
                                "set_enabled",
                                "set_accelerator",
                                "is_checked",
                                "set_checked",
                                "set_icon"}) {
    SCOPED_TRACE(name);
    const bridge::CommandHandler* handler =
        fixture.application.bridge()->commands().find("plugin:menu|" + std::string(name));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->execution, async.contains(std::string(name)) ? bridge::Execution::Async
                                                                    : bridge::Execution::Sync);
  }
}

TEST_F(MenuCommands, NewTakesTheOptionsOfEachKind) {
  // 2 x 2 pixels of 4 bytes make the 16 bytes. The image is in the table before the rows are
  // built, so that the "held" row can name it by id in place of giving pixels.
  const app::ResourceId image =
      table().add(std::make_shared<Image>(std::vector<std::uint8_t>(16, 9), 2, 2));
  struct Row {
    std::string_view kind;
    json options;
    std::string described;
  };
  // Left out settings fall back: no text renders as "", and a null accelerator is the same as
  // none. A predefined item takes its label from its name unless a text is given, so Copy shows
  // "Copy" but SelectAll with "Alles" shows "Alles", and About builds its label from the given
  // name. Quit and About are described as normal items without a role, while Separator has a form
  // of its own.
  const std::vector<Row> rows = {
      {"MenuItem",
       {{"id", "save"}, {"text", "&Save"}, {"enabled", false}, {"accelerator", "CmdOrCtrl+S"}},
       R"(Normal save "&Save" disabled accel=CmdOrCtrl+S)"},
      {"MenuItem", {{"id", "plain"}, {"accelerator", nullptr}}, R"(Normal plain "")"},
      // Members of other kinds are ignored, even ones that would be refused where they count.
      {"MenuItem",
       {{"id", "x"}, {"checked", true}, {"item", "Copy"}, {"icon", "/a.png"}},
       R"(Normal x "")"},
      {"Check",
       {{"id", "wrap"}, {"text", "Wrap"}, {"checked", true}},
       R"(Check wrap "Wrap" checked)"},
      {"Check", {{"id", "off"}}, R"(Check off "" unchecked)"},
      {"Icon",
       {{"id", "lock"},
        {"text", "Lock"},
        {"accelerator", "Ctrl+L"},
        {"icon", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}}}},
       R"(Normal lock "Lock" accel=Ctrl+L icon=1x1)"},
      {"Icon", {{"id", "held"}, {"icon", image}}, R"(Normal held "" icon=2x2)"},
      {"Icon", {{"id", "bare"}}, R"(Normal bare "")"},
      {"Predefined", {{"id", "copy"}, {"item", "Copy"}}, R"(Normal copy "Copy" role=Copy)"},
      {"Predefined",
       {{"id", "all"}, {"item", "SelectAll"}, {"text", "Alles"}},
       R"(Normal all "Alles" role=SelectAll)"},
      {"Predefined", {{"id", "sep"}, {"item", "Separator"}}, R"(Separator sep "")"},
      {"Predefined", {{"id", "quit"}, {"item", "Quit"}}, R"(Normal quit "Quit")"},
      {"Predefined",
       {{"id", "about"}, {"item", {{"About", {{"name", "Keymoor"}}}}}},
       R"(Normal about "About Keymoor")"},
      {"Submenu",
       {{"id", "file"},
        {"text", "File"},
        {"enabled", false},
        {"items",
         {{{"kind", "MenuItem"}, {"id", "open"}, {"text", "Open"}},
          {{"kind", "Predefined"}, {"id", "s"}, {"item", "Separator"}}}}},
       R"(Submenu file "File" disabled [Normal open "Open", Separator s ""])"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options.dump());
    const Made made = make(row.kind, row.options);
    EXPECT_EQ(made.id, row.options["id"].get<std::string>());
    // `this->` is needed because the variable being declared already hides the fixture's function
    // of the same name.
    const std::shared_ptr<MenuEntry> entry = this->entry(made.rid);
    ASSERT_NE(entry, nullptr);
    // The kind is checked on its own, since the description does not show it: menu items, icon
    // items and most predefined ones all render as Normal.
    EXPECT_EQ(menu_kind_name(entry->kind()), row.kind);
    EXPECT_EQ(render(entry->describe()), row.described);
  }
}

TEST_F(MenuCommands, NewNamesWhatThePageLeftUnnamed) {
  const Made first = make("MenuItem");
  // The menu is unnamed and so is the check item inside it, which makes three generated ids with
  // the item above. All of them must differ.
  const Made second = make("Menu", {{"items", {{{"kind", "Check"}}}}});
  EXPECT_NE(first.rid, second.rid);
  EXPECT_NE(first.id, second.id);
  EXPECT_FALSE(first.id.empty());
  const std::vector<std::string> inside = ids(second.rid);
  ASSERT_EQ(inside.size(), 1u);
  // ids() returns the id with its kind attached, so the same ":Check" is added to the other side.
  // Without it the strings would differ even if the ids were equal.
  EXPECT_NE(inside[0], first.id + ":Check");
  EXPECT_NE(inside[0], second.id + ":Check");
}

TEST_F(MenuCommands, NewRefusesBadArgumentsAndMakesNothing) {
  // The only object that may be left in the table at the end. The last two rows name it as an
  // item, once by its real kind, which cannot sit inside a submenu, and once as a Submenu, which
  // it is not.
  const Made menu = make("Menu");
  const std::string options = "error: invalid args `options` for command `new`: ";
  // Starts with one submenu and wraps it kMaxMenuNesting + 1 times, so the result is too deep by a
  // margin. With the 32 levels that the message names, this makes 34 submenus inside one another.
  json deep = {{"kind", "Submenu"}};
  for (int level = 0; level < kMaxMenuNesting + 1; ++level) {
    // json::array says outright that this is a list of one. Plain braces are read by
    // nlohmann::json as an object or an array depending on their content.
    deep = {{"kind", "Submenu"}, {"items", json::array({deep})}};
  }
  struct Row {
    json body;
    std::string answer;
  };
  // The text shows where the call failed. A bad argument of the command itself, `kind` or
  // `handler`, is named directly. A malformed member inside the options is reported under
  // `options`, in many cases with its field. An icon given as a path or as raw bytes, and a
  // reference that cannot be used, come without an argument name.
  const std::vector<Row> rows = {
      {json::object(),
       "error: invalid args `kind` for command `new`: command new missing required key kind"},
      {{{"kind", "Button"}},
       "error: invalid args `kind` for command `new`: unknown variant `Button`, expected one of "
       "`Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, `Icon`"},
      {{{"kind", "MenuItem"}, {"options", json::array()}},
       options + "type must be object, but is array"},
      {{{"kind", "MenuItem"}, {"options", {{"text", 5}}}},
       options + "field `text`: type must be string, but is number"},
      {{{"kind", "Check"}, {"options", {{"checked", "yes"}}}},
       options + "field `checked`: type must be boolean, but is string"},
      {{{"kind", "Predefined"}}, options + "missing field `item`"},
      {{{"kind", "Predefined"}, {"options", {{"item", "Print"}}}},
       options + "unknown predefined menu item `Print`"},
      {{{"kind", "Predefined"}, {"options", {{"item", 7}}}},
       options + "field `item`: expected the name of a predefined menu item, found number"},
      {{{"kind", "Icon"}, {"options", {{"icon", "/tmp/lock.png"}}}},
       "error: expected RGBA image data, found a file path"},
      {{{"kind", "Icon"}, {"options", {{"icon", {1, 2}}}}},
       "error: expected RGBA image data, found raw bytes"},
      {{{"kind", "Icon"}, {"options", {{"icon", true}}}},
       options + "data did not match any variant of untagged enum ImageArgument"},
      {{{"kind", "Menu"}, {"options", {{"items", {5}}}}},
       options + "expected [resource id, kind] or the object of a new item, found number"},
      {{{"kind", "Menu"}, {"options", {{"items", {{{"text", "x"}}}}}}},
       options + "missing field `kind`"},
      {{{"kind", "Menu"}, {"options", {{"items", {{1}}}}}},
       options + "expected [resource id, kind], found [1]"},
      {{{"kind", "Menu"}, {"options", {{"items", {{{"kind", "MenuItem"}, {"handler", "x"}}}}}}},
       options + "field `handler`: invalid channel value `x`, expected a string in the "
                 "`__CHANNEL__:ID` format"},
      {{{"kind", "Submenu"}, {"options", deep}}, options + "items nest deeper than 32 levels"},
      {{{"kind", "MenuItem"}, {"handler", 5}},
       "error: invalid args `handler` for command `new`: invalid type: number, expected a "
       "string"},
      // Lookups fail after new objects were made: none of their channels was opened.
      {{{"kind", "Menu"},
        {"options",
         {{"items", {{{"kind", "MenuItem"}, {"handler", "__CHANNEL__:8"}}, {99, "Check"}}}}},
        {"handler", "__CHANNEL__:7"}},
       "error: The resource id 99 is invalid."},
      {{{"kind", "Submenu"}, {"options", {{"items", {{menu.rid, "Menu"}}}}}}, kUnexpected},
      {{{"kind", "Submenu"}, {"options", {{"items", {{menu.rid, "Submenu"}}}}}}, kUnexpected},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body.dump());
    EXPECT_EQ(call("new", row.body), row.answer);
  }
  // Checked after the loop, so it speaks for every row together: no refused call had a script
  // evaluated, not even the one that named two channels.
  EXPECT_TRUE(scripts().empty());
  EXPECT_EQ(table().find([](const app::Resource&) { return true; }), menu.rid)
      << "only the menu made first is in the table";
}

TEST_F(MenuCommands, CreateDefaultMakesTheFileAndEditMenus) {
  // `made` is [resource id, item id], without a kind, since the result is a Menu in any case.
  const json made = value("create_default");
  ASSERT_TRUE(made.is_array());
  const std::shared_ptr<MenuEntry> menu = entry(made[0].get<app::ResourceId>());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->kind(), MenuKind::Menu);
  EXPECT_EQ(menu->item_id(), made[1].get<std::string>());
  const std::vector<std::string> expected = {
      R"(Submenu "File" [Normal "Quit"])",
      R"(Submenu "Edit" [Normal "Undo" role=Undo, Normal "Redo" role=Redo, Separator "", )"
      R"(Normal "Cut" role=Cut, Normal "Copy" role=Copy, Normal "Paste" role=Paste, )"
      R"(Normal "Select All" role=SelectAll])",
  };
  // A menu's description holds only its children, one string for each submenu, so nothing stands
  // for the menu itself. The ids are left out of the text because they are generated and cannot be
  // written down here.
  EXPECT_EQ(render(std::dynamic_pointer_cast<MenuContainer>(menu)->description(), ShowIds::No),
            expected);
}

TEST_F(MenuCommands, OperationsRefuseKindsThatLackThem) {
  // This item is in none of the menus, so `remove` gets past the kind check and then has nothing
  // to take out, which is no error.
  const Made leaf = make("MenuItem", {{"id", "leaf"}});
  const std::vector<std::string_view> kinds = {"Menu",  "Submenu", "MenuItem",
                                               "Check", "Icon",    "Predefined"};
  std::map<std::string_view, app::ResourceId> objects;
  for (std::string_view kind : kinds) {
    // Predefined is the one kind that cannot be made from empty options: it must be told which
    // item it is.
    json options = kind == "Predefined" ? json{{"item", "Copy"}} : json::object();
    objects[kind] = make(kind, options).rid;
  }
  // The sets narrow step by step. A Menu has no text of its own. A predefined item has a text, but
  // cannot be switched on or off here, and a submenu can be switched but takes no accelerator.
  const std::set<std::string_view> labelled = {"Submenu", "MenuItem", "Check", "Icon",
                                               "Predefined"};
  const std::set<std::string_view> switchable = {"Submenu", "MenuItem", "Check", "Icon"};
  const std::set<std::string_view> shortcut = {"MenuItem", "Check", "Icon"};
  const std::set<std::string_view> menus = {"Menu", "Submenu"};
  struct Row {
    std::string_view command;
    json arguments;
    std::set<std::string_view> allowed;
    // False for commands that are given the resource id alone. They work on a single kind, so the
    // call does not have to name it.
    bool takes_kind = true;
  };
  // The arguments are picked so that an allowed kind answers without error even on the empty menus
  // made above: removing at position 3 finds nothing, and no item has the id "nothing". The rows
  // share the same objects, so what one row sets is still in place for the next.
  const std::vector<Row> rows = {
      {"text", json::object(), labelled},
      {"set_text", {{"text", "t"}}, labelled},
      {"is_enabled", json::object(), switchable},
      {"set_enabled", {{"enabled", false}}, switchable},
      {"set_accelerator", {{"accelerator", "Ctrl+K"}}, shortcut},
      {"is_checked", json::object(), {"Check"}, false},
      {"set_checked", {{"checked", true}}, {"Check"}, false},
      {"set_icon", {{"icon", nullptr}}, {"Icon"}},
      {"append", {{"items", json::array()}}, menus},
      {"prepend", {{"items", json::array()}}, menus},
      {"insert", {{"items", json::array()}, {"position", 0}}, menus},
      {"remove", {{"item", {leaf.rid, "MenuItem"}}}, menus},
      {"remove_at", {{"position", 3}}, menus},
      {"items", json::object(), menus},
      {"get", {{"id", "nothing"}}, menus},
      {"popup", json::object(), menus},
      {"set_as_window_menu", json::object(), {"Menu"}, false},
      {"set_as_app_menu", json::object(), {"Menu"}, false},
      {"set_as_windows_menu_for_nsapp", json::object(), {"Submenu"}, false},
      {"set_as_help_menu_for_nsapp", json::object(), {"Submenu"}, false},
  };
  // An image is a live resource but no menu object. It must be refused for its type and not as an
  // invalid id.
  const app::ResourceId image =
      table().add(std::make_shared<Image>(std::vector<std::uint8_t>(4, 0), 1, 1));
  for (const Row& row : rows) {
    for (std::string_view kind : kinds) {
      SCOPED_TRACE(std::string(row.command) + " on " + std::string(kind));
      // A copy, so that the rid and kind added for one object do not stay in the row for the next.
      json body = row.arguments;
      body["rid"] = objects[kind];
      if (row.takes_kind) body["kind"] = kind;
      const std::string answer = call(row.command, body);
      if (row.allowed.contains(kind)) {
        // Only the absence of an error matters here; the values that the commands answer are
        // compared in the other tests.
        EXPECT_FALSE(answer.starts_with("error: ")) << answer;
      } else {
        EXPECT_EQ(answer, kUnexpected);
      }
      // A kind argument that names another kind than the object's is refused too.
      if (row.takes_kind && row.allowed.contains(kind)) {
        // Menu and Submenu stand in for each other here. Both are allowed for commands such as
        // `append`, so a refusal shows that the named kind is compared with the object and not
        // just with the list of allowed kinds.
        body["kind"] = kind == "Menu" ? "Submenu" : "Menu";
        EXPECT_EQ(call(row.command, body), kUnexpected);
      }
    }
    SCOPED_TRACE(std::string(row.command) + " on an image");
    json body = row.arguments;
    body["rid"] = image;
    // The set is sorted, so this is "Menu" for `popup` and "Check" for `set_accelerator`. It is a
    // kind the command does allow, which leaves the object itself as the only reason to refuse.
    if (row.takes_kind) body["kind"] = *row.allowed.begin();
    EXPECT_EQ(call(row.command, body), kUnexpected);
  }
}

TEST_F(MenuCommands, SettingsReadBackAndShowInTheDescription) {
  const Made check = make("Check", {{"id", "wrap"}, {"text", "Wrap"}});
  const Made icon = make("Icon", {{"id", "lock"}});
  const json check_ref = {{"rid", check.rid}, {"kind", "Check"}};
  const json icon_ref = {{"rid", icon.rid}, {"kind", "Icon"}};
  // Both parameters are copies, so check_ref and icon_ref can be used again unchanged after each
  // call.
  auto with = [](json reference, json extra) {
    reference.update(extra);
    return reference;
  };
  EXPECT_EQ(call("set_text", with(check_ref, {{"text", "Wrap lines"}})), "null");
  EXPECT_EQ(call("text", check_ref), R"("Wrap lines")");
  EXPECT_EQ(call("set_enabled", with(check_ref, {{"enabled", false}})), "null");
  EXPECT_EQ(call("is_enabled", check_ref), "false");
  EXPECT_EQ(call("set_checked", {{"rid", check.rid}, {"checked", true}}), "null");
  EXPECT_EQ(call("is_checked", {{"rid", check.rid}}), "true");
  EXPECT_EQ(call("set_accelerator", with(check_ref, {{"accelerator", "Alt+W"}})), "null");
  // The settings add up: changing one must not reset another, so all four are visible together.
  // The null accelerator that follows removes the shortcut and leaves the rest.
  EXPECT_EQ(render(entry(check.rid)->describe()),
            R"(Check wrap "Wrap lines" disabled checked accel=Alt+W)");
  EXPECT_EQ(call("set_accelerator", with(check_ref, {{"accelerator", nullptr}})), "null");
  EXPECT_EQ(render(entry(check.rid)->describe()), R"(Check wrap "Wrap lines" disabled checked)");

  EXPECT_EQ(
      call("set_icon",
           with(icon_ref, {{"icon", {{"rgba", json::array()}, {"width", 0}, {"height", 0}}}})),
      "null");
  // An image without pixels is still an image and shows as 0x0. Only null takes the icon away, as
  // the last icon call does.
  EXPECT_EQ(render(entry(icon.rid)->describe()), R"(Normal lock "" icon=0x0)");
  EXPECT_EQ(call("set_icon", with(icon_ref, {{"icon", "/lock.png"}})),
            "error: expected RGBA image data, found a file path");
  EXPECT_EQ(call("set_icon", with(icon_ref, {{"icon", nullptr}})), "null");
  EXPECT_EQ(render(entry(icon.rid)->describe()), R"(Normal lock "")");
  // check_ref carries no text, and a missing text is refused rather than taken as an empty one.
  EXPECT_EQ(call("set_text", check_ref),
            "error: invalid args `text` for command `set_text`: command set_text missing "
            "required key text");
}

TEST_F(MenuCommands, AppendPrependInsertAndRemoveKeepTheOrder) {
  const Made menu =
      make("Menu",
           {{"id", "m"},
            {"items", {{{"kind", "MenuItem"}, {"id", "a"}}, {{"kind", "MenuItem"}, {"id", "b"}}}}});
  // Made outside the menu, so that it can be passed by reference while the other items are
  // described in place.
  const Made c = make("MenuItem", {{"id", "c"}});
  const json m = {{"rid", menu.rid}, {"kind", "Menu"}};
  auto with = [&m](json extra) {
    json body = m;
    body.update(extra);
    return body;
  };
  // One list may mix an existing object with a new one. The order is now a b c d.
  EXPECT_EQ(
      call("append", with({{"items", {{c.rid, "MenuItem"}, {{"kind", "Check"}, {"id", "d"}}}}})),
      "null");
  // The list goes in front as a block, so y stays before z: y z a b c d. Putting the items in
  // front one after the other would turn them around.
  EXPECT_EQ(
      call("prepend",
           with({{"items",
                  {{{"kind", "MenuItem"}, {"id", "y"}}, {{"kind", "MenuItem"}, {"id", "z"}}}}})),
      "null");
  // Positions count from 0 and name the place the item takes: y z s a b c d.
  EXPECT_EQ(call("insert",
                 with({{"position", 2},
                       {"items", {{{"kind", "Predefined"}, {"id", "s"}, {"item", "Separator"}}}}})),
            "null");
  // A position past the end is not refused; the item goes last.
  EXPECT_EQ(
      call("insert", with({{"position", 99}, {"items", {{{"kind", "Submenu"}, {"id", "e"}}}}})),
      "null");
  EXPECT_EQ(ids(menu.rid),
            (std::vector<std::string>{"y:MenuItem", "z:MenuItem", "s:Predefined", "a:MenuItem",
                                      "b:MenuItem", "c:MenuItem", "d:Check", "e:Submenu"}));

  EXPECT_EQ(call("remove", with({{"item", {c.rid, "MenuItem"}}})), "null");
  EXPECT_EQ(call("remove", with({{"item", {c.rid, "MenuItem"}}})), "null")
      << "removing what the menu does not hold changes nothing";
  // c is no longer in the menu, yet this is an error while the call before it was not: the
  // reference is checked against the object before the menu is searched.
  EXPECT_EQ(call("remove", with({{"item", {c.rid, "Check"}}})), kUnexpected);
  // Unlike `remove`, this answers the reference of the item taken out, so the page can go on using
  // it. Position 0 holds y.
  const json removed = value("remove_at", with({{"position", 0}}));
  ASSERT_TRUE(removed.is_array());
  EXPECT_EQ(removed[1], "y");
  EXPECT_EQ(removed[2], "MenuItem");
  EXPECT_EQ(entry(removed[0].get<app::ResourceId>())->item_id(), "y");
  // Of the eight items c and y are gone, which leaves positions 0 to 5. Position 6 is the first
  // one past the end and gives null, where `insert` would have added at the end.
  EXPECT_EQ(call("remove_at", with({{"position", 6}})), "null");
  EXPECT_EQ(ids(menu.rid), (std::vector<std::string>{"z:MenuItem", "s:Predefined", "a:MenuItem",
                                                     "b:MenuItem", "d:Check", "e:Submenu"}));

  // Items made inside a menu get their resource ids when the page first sees them, once.
  const json references = value("items", m);
  EXPECT_EQ(value("items", m), references);
  // The list now begins with z and s, so index 2 is a. Its id must lead to the real item in the
  // table.
  EXPECT_EQ(entry(references[2][0].get<app::ResourceId>())->item_id(), "a");
}

TEST_F(MenuCommands, RefusedInsertionsChangeNothing) {
  const Made menu = make("Menu", {{"id", "m"}, {"items", {{{"kind", "Submenu"}, {"id", "s"}}}}});
  // The submenu was made inside the menu, so the test has no resource id for it yet. `get` answers
  // a reference, whose first element is that id.
  const app::ResourceId s = value("get", {{"rid", menu.rid}, {"kind", "Menu"}, {"id", "s"}})[0];
  const Made inner = make("Submenu", {{"id", "inner"}});
  // This builds m > s > inner, the chain that the rows below try to close into a ring.
  ASSERT_EQ(call("append", {{"rid", s}, {"kind", "Submenu"}, {"items", {{inner.rid, "Submenu"}}}}),
            "null");
  const std::string itself = "error: a submenu cannot be put inside itself";
  struct Row {
    app::ResourceId target;
    std::string_view kind;
    json items;
    std::string answer;
  };
  // The first row pairs a good new item with an unknown id, so "f" must not be added on its own.
  // The others try a Menu as an item, s inside itself, s inside the submenu it already holds, and
  // that same ring hidden in a new submenu. So the check has to look through all levels of what is
  // added and not only at the items named.
  const std::vector<Row> rows = {
      {menu.rid,
       "Menu",
       {{{"kind", "MenuItem"}, {"id", "f"}}, {99, "MenuItem"}},
       "error: The resource id 99 is invalid."},
      {menu.rid, "Menu", {{menu.rid, "Menu"}}, kUnexpected},
      {s, "Submenu", {{s, "Submenu"}}, itself},
      {inner.rid, "Submenu", {{s, "Submenu"}}, itself},
      {inner.rid, "Submenu", {{{"kind", "Submenu"}, {"items", {{s, "Submenu"}}}}}, itself},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.items.dump());
    EXPECT_EQ(call("append", {{"rid", row.target}, {"kind", row.kind}, {"items", row.items}}),
              row.answer);
  }
  EXPECT_EQ(ids(menu.rid), std::vector<std::string>{"s:Submenu"});
  EXPECT_EQ(ids(s, "Submenu"), std::vector<std::string>{"inner:Submenu"});
  // `inner` was the target of two refused rows, and neither may have left anything in it.
  EXPECT_EQ(ids(inner.rid, "Submenu"), std::vector<std::string>{});

  // One object may sit in several menus.
  EXPECT_EQ(
      call("append", {{"rid", menu.rid}, {"kind", "Menu"}, {"items", {{inner.rid, "Submenu"}}}}),
      "null");
  // `inner` is now reachable twice, directly and through s. That is allowed, since no submenu
  // contains itself by it.
  EXPECT_EQ(ids(menu.rid), (std::vector<std::string>{"s:Submenu", "inner:Submenu"}));
}

TEST_F(MenuCommands, GetFindsTheFirstItemWithTheIdAtAnyDepth) {
  // Two items share the id "case": a Check two levels down in the first entry and a MenuItem at
  // the top after it. The search goes down into an entry before it moves on to the next, so the
  // Check is the answer. Going level by level would find the MenuItem.
  const Made menu = make("Menu", {{"items",
                                   {{{"kind", "Submenu"},
                                     {"id", "edit"},
                                     {"items",
                                      {{{"kind", "Submenu"},
                                        {"id", "find"},
                                        {"items", {{{"kind", "Check"}, {"id", "case"}}}}}}}},
                                    {{"kind", "MenuItem"}, {"id", "case"}}}}});
  struct Row {
    std::string id;
    std::string kind;  // of the answer; empty for null
  };
  for (const Row& row : std::vector<Row>{
           {"edit", "Submenu"}, {"find", "Submenu"}, {"case", "Check"}, {"nothing", ""}}) {
    SCOPED_TRACE(row.id);
    const json found = value("get", {{"rid", menu.rid}, {"kind", "Menu"}, {"id", row.id}});
    if (row.kind.empty()) {
      EXPECT_TRUE(found.is_null());
      continue;
    }
    ASSERT_TRUE(found.is_array());
    EXPECT_EQ(found[1], row.id);
    EXPECT_EQ(found[2], row.kind);
    // The item found may never have been listed before, so the resource id in the answer must be
    // one that the table can resolve.
    EXPECT_EQ(entry(found[0].get<app::ResourceId>())->item_id(), row.id);
  }
  const json edit = value("get", {{"rid", menu.rid}, {"kind", "Menu"}, {"id", "edit"}});
  // The search may also start from a submenu, here with the resource id that `get` itself handed
  // out.
  EXPECT_EQ(value("get", {{"rid", edit[0]}, {"kind", "Submenu"}, {"id", "case"}})[2], "Check");
}

TEST_F(MenuCommands, ClosedResourceIdsAreInvalidEverywhere) {
  const Made menu = make("Menu");
  const Made item = make("MenuItem");
  const Made sub = make("Submenu");
  // Closed directly in the table, without a command. The menu stays open, so the rows can pair a
  // live object with a closed one.
  ASSERT_TRUE(table().close(item.rid));
  ASSERT_TRUE(table().close(sub.rid));
  const std::string invalid = "error: The resource id " + std::to_string(item.rid) + " is invalid.";
  const std::string invalid_sub =
      "error: The resource id " + std::to_string(sub.rid) + " is invalid.";
  const json on_item = {{"rid", item.rid}, {"kind", "MenuItem"}};
  const json on_sub = {{"rid", sub.rid}, {"kind", "Submenu"}};
  auto with = [](json body, json extra) {
    body.update(extra);
    return body;
  };
  const json on_menu = {{"rid", menu.rid}, {"kind", "Menu"}};
  struct Row {
    std::string_view command;
    json body;
    std::string answer;
  };
  // The answer must name the id that is closed. In most rows that is the object of the call; in
  // the last three it is an item in the list or reference, while the call itself works on an open
  // menu or makes a new one. In the `remove` row on the closed submenu the item is the open menu,
  // so the error has to be about the submenu.
  const std::vector<Row> rows = {
      {"text", on_item, invalid},
      {"set_text", with(on_item, {{"text", "x"}}), invalid},
      {"is_enabled", on_item, invalid},
      {"set_enabled", with(on_item, {{"enabled", true}}), invalid},
      {"set_accelerator", on_item, invalid},
      {"is_checked", {{"rid", item.rid}}, invalid},
      {"set_checked", {{"rid", item.rid}, {"checked", true}}, invalid},
      {"set_icon", with(on_item, {{"icon", nullptr}}), invalid},
      {"append", with(on_sub, {{"items", json::array()}}), invalid_sub},
      {"prepend", with(on_sub, {{"items", json::array()}}), invalid_sub},
      {"insert", with(on_sub, {{"items", json::array()}, {"position", 0}}), invalid_sub},
      {"remove", with(on_sub, {{"item", {menu.rid, "Menu"}}}), invalid_sub},
      {"remove_at", with(on_sub, {{"position", 0}}), invalid_sub},
      {"items", on_sub, invalid_sub},
      {"get", with(on_sub, {{"id", "x"}}), invalid_sub},
      {"popup", on_sub, invalid_sub},
      {"set_as_window_menu", {{"rid", sub.rid}}, invalid_sub},
      {"set_as_app_menu", {{"rid", sub.rid}}, invalid_sub},
      {"set_as_windows_menu_for_nsapp", {{"rid", sub.rid}}, invalid_sub},
      {"set_as_help_menu_for_nsapp", {{"rid", sub.rid}}, invalid_sub},
      {"append", with(on_menu, {{"items", {{item.rid, "MenuItem"}}}}), invalid},
      {"remove", with(on_menu, {{"item", {item.rid, "MenuItem"}}}), invalid},
      {"new", {{"kind", "Menu"}, {"options", {{"items", {{item.rid, "MenuItem"}}}}}}, invalid},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " " + row.body.dump());
    EXPECT_EQ(call(row.command, row.body), row.answer);
  }
}

TEST_F(MenuCommands, MenuFromReferenceNamesMenusOnly) {
  const Made menu = make("Menu", {{"id", "m"}});
  const Made sub = make("Submenu", {{"id", "s"}});
  const Made item = make("MenuItem");
  struct Row {
    json reference;
    std::string answer;  // the menu's id, or the error text
  };
  // A right reference to a plain item is refused because it is no menu. A Menu named as a Submenu
  // is refused as well, although either kind would do by itself. An unknown kind and a list of the
  // wrong length are errors of form, found before the table matters, and the latter quotes what
  // was sent.
  const std::vector<Row> rows = {
      {{menu.rid, "Menu"}, "m"},
      {{sub.rid, "Submenu"}, "s"},
      {{menu.rid, "Submenu"}, "unexpected menu item kind"},
      {{item.rid, "MenuItem"}, "unexpected menu item kind"},
      {{999, "Menu"}, "The resource id 999 is invalid."},
      {{menu.rid},
       "invalid args `menu` for command `set_menu`: expected [resource id, kind], "
       "found [" +
           std::to_string(menu.rid) + "]"},
      {{menu.rid, "Tray"},
       "invalid args `menu` for command `set_menu`: unknown variant `Tray`, expected one of "
       "`Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, `Icon`"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reference.dump());
    // The last two arguments only serve the error text: they appear in the errors of form, and not
    // when the id or the object's kind is refused.
    auto found = menu_from_reference(row.reference, table(), "menu", "set_menu");
    EXPECT_EQ(found ? (*found)->id() : found.error().message, row.answer);
  }
}

}  // namespace
}  // namespace keymoor::plugins
