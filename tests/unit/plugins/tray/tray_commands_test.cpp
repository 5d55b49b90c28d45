/*
 * Exercises the tray commands a page can call, against a fake shell that records icons and
 * evaluated scripts. A call goes through the registered handler to the shared PageTrays and comes
 * back as JSON or a failure text; the effect is then read from the fake's icons, the web view's
 * resource table or its scripts. Events raised on a fake icon travel the other way, through the
 * channel given at creation, and appear as callback scripts. A page holds a numeric resource id,
 * which is separate from the icon's text id and can outlive the icon. The menu tests mostly call
 * PageTrays directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/dispatch/command.h"
#include "plugins/image/image.h"
#include "plugins/tray/tray_plugin.h"
#include "support/app_fixture.h"
#include "tray/tray.h"

namespace keymoor::plugins {
namespace {

using bridge::Reply;
using nlohmann::json;
using platform::TrayEvent;
using testing::FakeTray;

// Generated ids count up within one run, so the shell's icon, made first by the fixture, holds the
// first one and a page's first generated id is `4242-2`.
constexpr std::string_view kShellTray = "4242-1";

// The application with its main web view, the shell's own tray ("4242-1") and the tray
// commands, called as the bridge calls them.
struct TrayFixture : testing::AppFixture {
  bridge::CommandRegistry registry;
  // Shared with the registered handlers, so a test that calls it directly and one that goes
  // through a command act on the same icons.
  std::shared_ptr<PageTrays> trays;

  TrayFixture() {
    std::ostringstream diagnostics;
    EXPECT_TRUE(application.start_bridge(diagnostics));
    platform::WindowDescription main;
    main.label = "main";
    EXPECT_TRUE(application.add_window(shell.create_window(std::move(main)).value()));
    EXPECT_TRUE(tray::create_tray(application));
    trays = std::make_shared<PageTrays>(application);
    register_tray_commands(registry, application, trays);
  }

  // The answer, or the failure text, to the document the web view shows.
  Result<json> call(std::string_view command, json body) {
    const bridge::CommandHandler* handler = registry.find("plugin:tray|" + std::string(command));
    EXPECT_NE(handler, nullptr) << command;
    if (handler == nullptr) return fail("no handler");
    EXPECT_EQ(handler->execution, bridge::Execution::Sync);
    // The reply callback keeps a reference to this local, which holds only because a Sync handler
    // answers before run returns; a later answer would write to a vector that is gone.
    std::vector<Reply> replies;
    // The generation is read at each call, so a call made after document_committed counts as
    // coming from the new document.
    handler->run({.window_label = "main",
                  .webview_label = "main",
                  .document_generation = application.document_generation("main"),
                  .command = std::string(command),
                  .body = std::move(body),
                  .headers = {},
                  .reply = [&replies](Reply reply) { replies.push_back(std::move(reply)); }});
    EXPECT_EQ(replies.size(), 1u);  // within the dispatch
    if (replies.empty()) return fail("no reply");
    // A success carries JSON text that still has to be parsed, while a failure is already a JSON
    // value holding a string.
    if (replies[0].kind == Reply::Kind::Failure) return fail(replies[0].failure.get<std::string>());
    return json::parse(replies[0].json);
  }

  // A new page tray; its resource id.
  app::ResourceId create(json options, std::string_view handler = "__CHANNEL__:7") {
    Result<json> answer = call("new", {{"options", std::move(options)}, {"handler", handler}});
    EXPECT_TRUE(answer) << answer.error().message;
    // The answer is an array of resource id and icon id; 0 stands for a failed creation, which the
    // expectation has already recorded.
    return answer ? (*answer)[0].get<app::ResourceId>() : 0;
  }

  // Looks in the fake system's own record, not in the application, so it tells whether an icon
  // really exists; null once it is removed.
  FakeTray* tray(std::string_view id) const {
    auto found = state->trays.find(std::string(id));
    return found == state->trays.end() ? nullptr : found->second;
  }
  app::ResourceTable& table() { return *application.resources("main"); }
  // A reference, so a test can clear the scripts of its preparation and compare only what follows.
  std::vector<std::string>& scripts() { return state->scripts["main"]; }
};

// The `answered ` prefix keeps a successful answer apart from a failure text, so one comparison
// checks both the kind of result and its content.
std::string outcome(const Result<json>& answer) {
  return answer ? "answered " + answer->dump() : answer.error().message;
}

// Parsed, as page arguments are: image sizes must be unsigned numbers.
const json kRedAndBlue = json::parse(R"({"rgba":[255,0,0,255,0,0,255,255],"width":2,"height":1})");

TEST(TrayCommands, NewGivesTheIconItsOptions) {
  struct Row {
    std::string_view name;
    json options;
    std::string id;
    std::optional<std::string> tooltip;
    std::optional<std::string> title;
    bool menu_on_left_click;
    std::vector<std::uint8_t> pixels;
  };
  // A JSON null counts as an option not given, so `menuOnLeftClick` null leaves the default of
  // true. When both names of that option are present, `showMenuOnLeftClick` decides: false under
  // the older name and true under the newer one gives true.
  const std::vector<Row> rows = {
      {"nothing given", json::object(), "4242-2", std::nullopt, std::nullopt, true, {}},
      {"nulls are absent",
       {{"id", nullptr}, {"tooltip", nullptr}, {"menuOnLeftClick", nullptr}},
       "4242-2",
       std::nullopt,
       std::nullopt,
       true,
       {}},
      {"texts",
       {{"id", "vault"}, {"tooltip", "Vault locked"}, {"title", "Keymoor vault"}},
       "vault",
       "Vault locked",
       "Keymoor vault",
       true,
       {}},
      {"older name", {{"menuOnLeftClick", false}}, "4242-2", std::nullopt, std::nullopt, false, {}},
      {"newer name",
       {{"showMenuOnLeftClick", false}},
       "4242-2",
       std::nullopt,
       std::nullopt,
       false,
       {}},
      {"newer name wins",
       {{"menuOnLeftClick", false}, {"showMenuOnLeftClick", true}},
       "4242-2",
       std::nullopt,
       std::nullopt,
       true,
       {}},
      {"icon",
       {{"icon", kRedAndBlue}},
       "4242-2",
       std::nullopt,
       std::nullopt,
       true,
       {255, 0, 0, 255, 0, 0, 255, 255}},
      {"stored settings",
       {{"tempDirPath", "/tmp/k"}, {"iconAsTemplate", true}},
       "4242-2",
       std::nullopt,
       std::nullopt,
       true,
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh application for each row keeps the numbers fixed: the resource id is 1 and the
    // generated id `4242-2` every time.
    TrayFixture f;
    Result<json> answer = f.call("new", {{"options", row.options}, {"handler", "__CHANNEL__:7"}});
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(*answer, json::array({1, row.id}));
    FakeTray* tray = f.tray(row.id);
    ASSERT_NE(tray, nullptr);
    const platform::TrayDescription& d = tray->description();
    EXPECT_EQ(d.tooltip, row.tooltip);
    EXPECT_EQ(d.title, row.title);
    EXPECT_EQ(d.menu_on_left_click, row.menu_on_left_click);
    EXPECT_FALSE(d.menu);
    EXPECT_EQ(tray->icon_pixels(), row.pixels);
    EXPECT_EQ(f.application.tray(row.id), tray);
  }
}

TEST(TrayCommands, NewRefusesBadArgumentsBeforeAnythingIsMade) {
  struct Row {
    json body;
    std::string error;
  };
  const json channel = "__CHANNEL__:7";
  // Each row has a single fault. The 77u is unsigned because parsing yields unsigned numbers for
  // whole values from zero up, while a plain 77 would be stored as signed.
  const std::vector<Row> rows = {
      {{{"handler", channel}},
       "invalid args `options` for command `new`: command new missing required key options"},
      {{{"options", nullptr}, {"handler", channel}},
       "invalid args `options` for command `new`: type must be object, but is null"},
      {{{"options", {{"tooltip", 5}}}, {"handler", channel}},
       "invalid args `options` for command `new`: member `tooltip`: type must be string, but is "
       "number"},
      {{{"options", {{"showMenuOnLeftClick", "yes"}}}, {"handler", channel}},
       "invalid args `options` for command `new`: member `showMenuOnLeftClick`: type must be "
       "boolean, but is string"},
      {{{"options", {{"icon", "/usr/share/icons/keymoor.png"}}}, {"handler", channel}},
       "expected RGBA image data, found a file path"},
      {{{"options", {{"icon", {{"rgba", {1}}}}}}, {"handler", channel}},
       "invalid args `options` for command `new`: data did not match any variant of untagged "
       "enum ImageArgument"},
      {{{"options", {{"icon", 77u}}}, {"handler", channel}}, "The resource id 77 is invalid."},
      {{{"options", json::object()}},
       "invalid args `handler` for command `new`: command new missing required key handler"},
      {{{"options", json::object()}, {"handler", "__CHANNEL__:x"}},
       "invalid args `handler` for command `new`: invalid channel value `__CHANNEL__:x`, "
       "expected a string in the `__CHANNEL__:ID` format"},
  };
  // One application serves all rows, so anything a refused call left behind would still show in
  // the checks after the loop.
  TrayFixture f;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body.dump());
    EXPECT_EQ(outcome(f.call("new", row.body)), row.error);
  }
  EXPECT_EQ(f.state->trays.size(), 1u);  // the shell's own
  EXPECT_FALSE(f.table().get(1));
  EXPECT_TRUE(f.scripts().empty());  // no channel was taken, so none was ended
}

TEST(TrayCommands, NewRefusesAnIdInUseAndGeneratesOnlyFreeOnes) {
  TrayFixture f;
  f.create({{"id", "vault"}});
  // Page icons and the shell's own icon share one set of ids, so a page can neither replace the
  // shell's icon nor make a second one with its id.
  for (std::string_view taken : {std::string_view("vault"), kShellTray}) {
    SCOPED_TRACE(taken);
    EXPECT_EQ(outcome(f.call("new", {{"options", {{"id", taken}}}, {"handler", "__CHANNEL__:8"}})),
              "tray icon error: a tray icon with id `" + std::string(taken) + "` already exists");
  }
  EXPECT_EQ(f.tray(kShellTray)->description().tooltip, "Keymoor");
  EXPECT_EQ(f.state->trays.size(), 2u);

  // A page may take an id of the generated form; the next generated one passes over it.
  f.create({{"id", "4242-2"}});
  // The two refused calls used up no resource id: `vault` has 1 and `4242-2` has 2, so this one
  // gets 3.
  EXPECT_EQ(f.call("new", {{"options", json::object()}, {"handler", "__CHANNEL__:9"}}).value(),
            json::array({3, "4242-3"}));
}

TEST(TrayCommands, SystemRefusalIsATrayIconError) {
  TrayFixture f;
  // Set only now, when the fixture has made the shell's icon; the refusal is meant for the page's
  // icon alone.
  f.state->tray_failure = "no notification area";
  EXPECT_EQ(outcome(f.call("new", {{"options", {{"id", "vault"}}}, {"handler", "__CHANNEL__:7"}})),
            "tray icon error: no notification area");
  EXPECT_EQ(f.tray("vault"), nullptr);
  // A refused icon must leave no trace in the table or under its id, since both are looked up by
  // later commands.
  EXPECT_FALSE(f.table().get(1));
  EXPECT_EQ(outcome(f.call("get_by_id", {{"id", "vault"}})), "answered null");
}

TEST(TrayEvents, ReachTheHandlerAsJson) {
  TrayFixture f;
  f.create({{"id", "vault"}}, "__CHANNEL__:7");
  const platform::PhysicalRect rect{{1490, 1040}, {24, 24}};
  struct Row {
    TrayEvent::Kind kind;
    platform::MouseButton button;
    platform::ButtonState state;
    std::string message;
  };
  // These numbers repeat `rect` above and the pointer set in the loop; 1500,1050 lies inside the
  // icon's square from 1490,1040 to 1514,1064.
  const std::string where = R"("position":{"x":1500,"y":1050},)"
                            R"("rect":{"position":{"x":1490,"y":1040},"size":{"width":24,"height":24}})";
  using enum TrayEvent::Kind;
  constexpr auto kLeft = platform::MouseButton::Left;
  constexpr auto kUp = platform::ButtonState::Up;
  // The last three rows set a button and a state as well, yet the messages carry neither; a double
  // click names its button but no state.
  const std::vector<Row> rows = {
      {Click, kLeft, platform::ButtonState::Down,
       R"({"type":"Click","id":"vault",)" + where + R"(,"button":"Left","buttonState":"Down"})"},
      {Click, platform::MouseButton::Right, kUp,
       R"({"type":"Click","id":"vault",)" + where + R"(,"button":"Right","buttonState":"Up"})"},
      {DoubleClick, platform::MouseButton::Middle, kUp,
       R"({"type":"DoubleClick","id":"vault",)" + where + R"(,"button":"Middle"})"},
      {Enter, kLeft, kUp, R"({"type":"Enter","id":"vault",)" + where + "}"},
      {Move, kLeft, kUp, R"({"type":"Move","id":"vault",)" + where + "}"},
      {Leave, kLeft, kUp, R"({"type":"Leave","id":"vault",)" + where + "}"},
  };
  std::vector<std::string> expected;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    TrayEvent event;
    event.kind = row.kind;
    event.button = row.button;
    event.state = row.state;
    event.pointer = {1500, 1050};
    event.icon_rect = rect;
    f.tray("vault")->raise(event);
    // The index counts the messages of the channel from 0. expected.size() is read before the
    // push, so the first row expects 0 and the sixth 5.
    expected.push_back("window.__BRIDGE_INTERNALS__.runCallback(7, { message: " + row.message +
                       ", index: " + std::to_string(expected.size()) + " })");
    EXPECT_EQ(f.scripts(), expected);
  }
  // The shell's own icon reports to the shell only.
  f.tray(kShellTray)->raise({.kind = TrayEvent::Kind::Enter});
  EXPECT_EQ(f.scripts(), expected);
}

// An icon outlives the document that made it, but its channel does not reach the documents that
// follow, which may use the same callback id for something else: neither its events nor its end
// message are evaluated there.
TEST(TrayEvents, OfAnEarlierDocumentReachNoLaterOne) {
  TrayFixture f;
  f.create({{"id", "earlier"}}, "__CHANNEL__:7");
  // From here `main` shows another document: a later create belongs to it, while the first icon's
  // channel stays tied to the one before.
  f.application.document_committed("main");
  f.create({{"id", "later"}}, "__CHANNEL__:7");

  f.tray("earlier")->raise({.kind = TrayEvent::Kind::Leave});
  // A page may remove an icon made by an earlier document; the text id belongs to the icon, not to
  // one document.
  EXPECT_EQ(outcome(f.call("remove_by_id", {{"id", "earlier"}})), "answered null");
  EXPECT_EQ(f.scripts(), std::vector<std::string>{});
  f.tray("later")->raise({.kind = TrayEvent::Kind::Leave});
  ASSERT_EQ(f.scripts().size(), 1u);
  EXPECT_TRUE(f.scripts()[0].starts_with(
      R"(window.__BRIDGE_INTERNALS__.runCallback(7, { message: {"type":"Leave","id":"later",)"))
      << f.scripts()[0];
}

TEST(TrayCommands, GetByIdFindsPageTraysOnly) {
  TrayFixture f;
  const app::ResourceId rid = f.create({{"id", "vault"}});
  EXPECT_EQ(f.call("get_by_id", {{"id", "vault"}}).value(), rid);
  // After the page let go of its id, the icon is found again under a new one.
  ASSERT_TRUE(f.table().close(rid));
  // Closing the resource id lets go of the handle, not of the icon. The closed number is not given
  // out again, so after 1 the new one is 2.
  const json found = f.call("get_by_id", {{"id", "vault"}}).value();
  EXPECT_EQ(found, rid + 1);
  EXPECT_EQ(outcome(f.call("set_tooltip", {{"rid", found}, {"tooltip", "Locked"}})),
            "answered null");
  EXPECT_EQ(f.tray("vault")->description().tooltip, "Locked");

  // An unknown id is an answer of null and no error, and the shell's icon looks just like an
  // unknown one to the page.
  for (std::string_view id : {kShellTray, std::string_view("ghost"), std::string_view("")}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(outcome(f.call("get_by_id", {{"id", id}})), "answered null");
  }
  EXPECT_EQ(outcome(f.call("get_by_id", json::object())),
            "invalid args `id` for command `get_by_id`: command get_by_id missing required key id");
}

TEST(TrayCommands, RemoveByIdTakesTheIconAndEndsItsChannel) {
  TrayFixture f;
  const app::ResourceId rid = f.create({{"id", "vault"}}, "__CHANNEL__:7");
  f.tray("vault")->raise({.kind = TrayEvent::Kind::Enter});
  // The Enter event took index 0; clearing its script leaves only the end message, which continues
  // the count with 1.
  f.scripts().clear();

  EXPECT_EQ(outcome(f.call("remove_by_id", {{"id", "vault"}})), "answered null");
  EXPECT_EQ(f.tray("vault"), nullptr);
  EXPECT_EQ(f.application.tray("vault"), nullptr);
  EXPECT_EQ(f.scripts(),
            std::vector<std::string>{
                "window.__BRIDGE_INTERNALS__.runCallback(7, { end: true, index: 1 })"});

  // The page's id stays in its table but names nothing any more.
  const std::string gone = "Can't find a tray associated with this id: vault";
  // The table still knows the number, so the failure speaks of the missing icon; a number the
  // table does not know fails with `The resource id ... is invalid.` instead.
  EXPECT_EQ(outcome(f.call("set_tooltip", {{"rid", rid}, {"tooltip", "Locked"}})), gone);
  EXPECT_EQ(outcome(f.call("remove_by_id", {{"id", "vault"}})), gone);
  EXPECT_EQ(outcome(f.call("get_by_id", {{"id", "vault"}})), "answered null");

  for (std::string_view id : {kShellTray, std::string_view("ghost")}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(outcome(f.call("remove_by_id", {{"id", id}})),
              "Can't find a tray associated with this id: " + std::string(id));
  }
  EXPECT_NE(f.tray(kShellTray), nullptr);

  // The id is free again.
  EXPECT_EQ(f.call("new", {{"options", {{"id", "vault"}}}, {"handler", "__CHANNEL__:8"}}).value(),
            json::array({rid + 1, "vault"}));
}

TEST(TrayCommands, IconsDroppedAtExitAreNotFound) {
  TrayFixture f;
  const app::ResourceId rid = f.create({{"id", "vault"}});
  f.application.request_exit(0);
  EXPECT_EQ(f.shell.run_until_idle(), 0);
  EXPECT_TRUE(f.state->trays.empty());
  EXPECT_EQ(outcome(f.call("get_by_id", {{"id", "vault"}})), "answered null");
  EXPECT_EQ(outcome(f.call("set_visible", {{"rid", rid}, {"visible", false}})),
            "Can't find a tray associated with this id: vault");
}

TEST(TrayCommands, SettersChangeTheIcon) {
  struct Row {
    std::string_view command;
    json arguments;
    // Empty for a command whose value the icon does not show; the loop then checks that the icon
    // stayed as it was.
    std::function<void(const FakeTray&)> check;
  };
  const std::vector<Row> rows = {
      {"set_tooltip",
       {{"tooltip", "Locked"}},
       [](const FakeTray& t) { EXPECT_EQ(t.description().tooltip, "Locked"); }},
      {"set_tooltip",
       {{"tooltip", nullptr}},
       [](const FakeTray& t) { EXPECT_EQ(t.description().tooltip, std::nullopt); }},
      {"set_title",
       {{"title", "Vault"}},
       [](const FakeTray& t) { EXPECT_EQ(t.description().title, "Vault"); }},
      {"set_title",
       {{"title", nullptr}},
       [](const FakeTray& t) { EXPECT_EQ(t.description().title, std::nullopt); }},
      {"set_visible", {{"visible", false}}, [](const FakeTray& t) { EXPECT_FALSE(t.visible); }},
      {"set_show_menu_on_left_click",
       {{"onLeft", false}},
       [](const FakeTray& t) { EXPECT_FALSE(t.description().menu_on_left_click); }},
      {"set_icon",
       {{"icon", kRedAndBlue}},
       [](const FakeTray& t) {
         EXPECT_EQ(t.icon_pixels(), (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
       }},
      {"set_icon",
       {{"icon", 2u}},  // the image the fixture put into the table
       [](const FakeTray& t) {
         EXPECT_EQ(t.icon_pixels(), (std::vector<std::uint8_t>{1, 2, 3, 4}));
       }},
      {"set_icon",
       {{"icon", nullptr}},
       [](const FakeTray& t) {
         EXPECT_TRUE(t.icon_pixels().empty());
         EXPECT_FALSE(t.description().icon);
       }},
      {"set_menu",
       {{"menu", nullptr}},
       [](const FakeTray& t) { EXPECT_FALSE(t.description().menu); }},
      // Kept with the icon; nothing reaches the system.
      {"set_temp_dir_path", {{"path", "/tmp/keymoor"}}, nullptr},
      {"set_temp_dir_path", {{"path", nullptr}}, nullptr},
      {"set_icon_as_template", {{"asTemplate", true}}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " " + row.arguments.dump());
    TrayFixture f;
    // The icon takes resource id 1, so the image added next gets 2, the number the `set_icon` row
    // names. The assertion stops the test if that order changes.
    const app::ResourceId rid =
        f.create({{"id", "vault"}, {"icon", kRedAndBlue}, {"tooltip", "Keymoor vault"}});
    ASSERT_EQ(f.table().add(std::make_shared<Image>(std::vector<std::uint8_t>{1, 2, 3, 4}, 1, 1)),
              2u);
    const platform::TrayDescription before = f.tray("vault")->description();
    // The rows are built before any icon exists, so the resource id is added to a copy of their
    // arguments.
    json arguments = row.arguments;
    arguments["rid"] = rid;
    EXPECT_EQ(outcome(f.call(row.command, arguments)), "answered null");
    const FakeTray& tray = *f.tray("vault");
    if (row.check) {
      row.check(tray);
    } else {
      EXPECT_EQ(tray.description().tooltip, before.tooltip);
      EXPECT_EQ(tray.icon_pixels(), (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
      EXPECT_TRUE(tray.visible);
    }
    EXPECT_EQ(f.tray(kShellTray)->description().tooltip, "Keymoor");
  }
}

TEST(TrayCommands, SettersRefuseIdsThatNameNoTray) {
  struct Row {
    std::string_view command;
    json value;
  };
  const std::vector<Row> rows = {
      {"set_icon", {{"icon", nullptr}}},
      {"set_menu", {{"menu", nullptr}}},
      {"set_tooltip", {{"tooltip", "Locked"}}},
      {"set_title", {{"title", "Vault"}}},
      {"set_visible", {{"visible", true}}},
      {"set_temp_dir_path", {{"path", "/tmp"}}},
      {"set_icon_as_template", {{"asTemplate", true}}},
      {"set_show_menu_on_left_click", {{"onLeft", true}}},
  };
  TrayFixture f;
  const app::ResourceId image =
      f.table().add(std::make_shared<Image>(std::vector<std::uint8_t>{1, 2, 3, 4}, 1, 1));
  for (const Row& row : rows) {
    // 99 is an id the table never gave out, while `image` is a live id of another kind of
    // resource. Both fail with the same text, so the kind is checked and not just the number.
    for (app::ResourceId rid : {app::ResourceId{99}, image}) {
      SCOPED_TRACE(std::string(row.command) + " " + std::to_string(rid));
      json arguments = row.value;
      arguments["rid"] = rid;
      EXPECT_EQ(outcome(f.call(row.command, arguments)),
                "The resource id " + std::to_string(rid) + " is invalid.");
    }
  }
  // The value is read before the icon is looked up.
  EXPECT_EQ(outcome(f.call("set_visible", {{"rid", 99}})),
            "invalid args `visible` for command `set_visible`: command set_visible missing "
            "required key visible");
  EXPECT_EQ(outcome(f.call("set_icon", {{"rid", 99}, {"icon", "k.png"}})),
            "expected RGBA image data, found a file path");
  EXPECT_EQ(outcome(f.call("set_tooltip", {{"tooltip", "Locked"}})),
            "invalid args `rid` for command `set_tooltip`: command set_tooltip missing required "
            "key rid");
}

// A page-built menu as the tray sees it: what it shows, what was activated, and whether the
// tray still watches it.
class MenuDouble final : public NativeMenu {
 public:
  explicit MenuDouble(std::vector<std::string> item_ids) { set_items(std::move(item_ids)); }

  void set_items(std::vector<std::string> item_ids) {
    menu_.items.clear();
    for (std::string& id : item_ids) menu_.items.push_back({.id = id, .text = id});
  }
  // The page changed the menu: whoever shows it is told.
  void change(std::vector<std::string> item_ids) {
    // The items are replaced first, so the shower gets the new menu; with nobody showing it, the
    // change is only stored.
    set_items(std::move(item_ids));
    if (shower_) shower_(menu_);
  }
  bool watched() const { return static_cast<bool>(shower_); }
  std::vector<std::string> activated;

  platform::MenuDescription description() const override { return menu_; }
  void activate(std::string_view item_id) override { activated.emplace_back(item_id); }
  // One shower is kept at a time; a second call replaces the first. The returned token holds no
  // object, but a shared_ptr built with a deleter runs it even for a null pointer, so dropping the
  // last copy ends the watch. The deleter captures `this`, so the menu has to outlive the token.
  std::shared_ptr<void> keep_shown(MenuShower shower) override {
    shower_ = std::move(shower);
    return std::shared_ptr<void>(nullptr, [this](void*) { shower_ = nullptr; });
  }
  const std::string& id() const override { return id_; }

 private:
  platform::MenuDescription menu_;
  MenuShower shower_;
  std::string id_ = "menu-1";
};

std::vector<std::string> item_ids(const FakeTray& tray) {
  std::vector<std::string> ids;
  // The marker keeps an icon without a menu apart from one whose menu is empty, which gives an
  // empty list.
  if (!tray.description().menu) return {"(no menu)"};
  for (const platform::MenuItem& item : tray.description().menu->items) ids.push_back(item.id);
  return ids;
}

TEST(TrayMenu, ShowsTheMenuAndPassesActivationsToIt) {
  TrayFixture f;
  auto lock_menu = std::make_shared<MenuDouble>(std::vector<std::string>{"lock", "quit"});
  TrayOptions options;
  options.id = "vault";
  options.menu = lock_menu;
  // Goes to PageTrays directly, because the menu here is an object and not a number or text a page
  // could pass. On success the pair holds the resource id and the icon's id.
  auto created = f.trays->create(f.table(), std::move(options), nullptr);
  ASSERT_TRUE(created) << created.error().message;
  EXPECT_EQ(created->second, "vault");
  FakeTray& tray = *f.tray("vault");
  EXPECT_EQ(item_ids(tray), (std::vector<std::string>{"lock", "quit"}));

  tray.activate_menu_item("lock");
  EXPECT_EQ(lock_menu->activated, std::vector<std::string>{"lock"});
  f.tray(kShellTray)->activate_menu_item("lock");  // the shell's own menu is not the page's
  EXPECT_EQ(lock_menu->activated, std::vector<std::string>{"lock"});

  // A change of the shown menu reaches the icon on the loop's next turn.
  lock_menu->change({"lock", "sync", "quit"});
  EXPECT_EQ(item_ids(tray), (std::vector<std::string>{"lock", "quit"}));
  f.shell.run_until_idle();
  EXPECT_EQ(item_ids(tray), (std::vector<std::string>{"lock", "sync", "quit"}));

  // Replaced: the old menu is neither shown nor watched nor activated.
  auto sync_menu = std::make_shared<MenuDouble>(std::vector<std::string>{"sync"});
  ASSERT_TRUE(f.trays->set_menu("vault", sync_menu));
  // Replacing the menu has to drop the token from keep_shown, which is what empties the old
  // double's shower.
  EXPECT_FALSE(lock_menu->watched());
  EXPECT_TRUE(sync_menu->watched());
  EXPECT_EQ(item_ids(tray), std::vector<std::string>{"sync"});
  tray.activate_menu_item("sync");
  EXPECT_EQ(sync_menu->activated, std::vector<std::string>{"sync"});
  EXPECT_EQ(lock_menu->activated, std::vector<std::string>{"lock"});

  // Removed through the page command.
  EXPECT_EQ(outcome(f.call("set_menu", {{"rid", created->first}, {"menu", nullptr}})),
            "answered null");
  EXPECT_FALSE(sync_menu->watched());
  EXPECT_EQ(item_ids(tray), std::vector<std::string>{"(no menu)"});
  tray.activate_menu_item("sync");
  EXPECT_EQ(sync_menu->activated, std::vector<std::string>{"sync"});
}

TEST(TrayMenu, IsLetGoWithTheIcon) {
  TrayFixture f;
  auto menu = std::make_shared<MenuDouble>(std::vector<std::string>{"lock"});
  TrayOptions options;
  options.id = "vault";
  options.menu = menu;
  // Moved rather than copied, so `options` keeps no share of the menu that use_count would count
  // below.
  ASSERT_TRUE(f.trays->create(f.table(), std::move(options), nullptr));
  // A change queued just before the icon goes finds nothing to update.
  menu->change({"lock", "sync"});
  ASSERT_TRUE(f.trays->remove("vault"));
  EXPECT_FALSE(menu->watched());
  // One owner is left, the local `menu`. The queued change has not run yet, so it must not own the
  // menu either.
  EXPECT_EQ(menu.use_count(), 1);
  // Running the loop now lets the queued change find its icon gone; still_running means that the
  // loop went idle without an exit.
  EXPECT_EQ(f.shell.run_until_idle(), testing::FakeShell::still_running);
  EXPECT_EQ(f.state->trays.size(), 1u);
}

}  // namespace
}  // namespace keymoor::plugins
