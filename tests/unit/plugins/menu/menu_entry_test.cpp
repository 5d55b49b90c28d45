#include "plugins/menu/menu_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugins/menu/menu_kind.h"
#include "unit/plugins/menu/menu_fixture.h"
#include "unit/plugins/menu/menu_render.h"

namespace keymoor::plugins {
namespace {

using nlohmann::json;

const std::string kTooDeep = "menus cannot nest deeper than 32 levels";

using Chain = std::vector<std::shared_ptr<MenuContainer>>;

std::shared_ptr<MenuContainer> submenu(const std::string& id) {
  return std::make_shared<MenuContainer>(MenuKind::Submenu, id, EntrySettings{.text = id});
}

// `count` submenus, each holding the next: the last sits `count - 1` levels below the first.
Chain chain(const std::string& name, int count) {
  Chain links;
  for (int i = 0; i < count; ++i) {
    links.push_back(submenu(name + std::to_string(i)));
    if (i > 0) {
      EXPECT_TRUE(links[i - 1]->insert(0, {links[i]}));
    }
  }
  return links;
}

// How many levels of submenus a description shows below `item`.
int submenu_levels(const platform::MenuItem& item) {
  int levels = 0;
  for (const platform::MenuItem& child : item.children) {
    if (child.kind == platform::MenuItemKind::Submenu) {
      levels = std::max(levels, 1 + submenu_levels(child));
    }
  }
  return levels;
}

std::string error_of(const Status& status) { return status ? "ok" : status.error().message; }

class MenuNesting : public MenuFixture {};

TEST_F(MenuNesting, AppendingOneSubmenuIntoTheNextStopsAtTheLimit) {
  const Made menu = make("Menu", {{"id", "m"}});
  app::ResourceId deepest = menu.rid;
  std::string deepest_kind = "Menu";
  for (int level = 1; level <= kMaxMenuNesting; ++level) {
    SCOPED_TRACE(level);
    const Made next = make("Submenu", {{"id", "s" + std::to_string(level)}});
    ASSERT_EQ(call("append",
                   {{"rid", deepest}, {"kind", deepest_kind}, {"items", {{next.rid, "Submenu"}}}}),
              "null");
    deepest = next.rid;
    deepest_kind = "Submenu";
  }
  // Items that hold nothing add no level.
  ASSERT_EQ(call("append", {{"rid", deepest},
                            {"kind", "Submenu"},
                            {"items", {{{"kind", "MenuItem"}, {"id", "leaf"}}}}}),
            "null");
  auto root = std::dynamic_pointer_cast<MenuContainer>(entry(menu.rid));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(submenu_levels(root->describe()), kMaxMenuNesting);
  const std::vector<std::string> before = render(root->description());

  const Made extra = make("Submenu", {{"id", "extra"}});
  struct Row {
    std::string_view command;
    json body;
  };
  const std::vector<Row> rows = {
      {"append", {{"items", {{extra.rid, "Submenu"}}}}},
      {"prepend", {{"items", {{{"kind", "Submenu"}, {"id", "fresh"}}}}}},
      {"insert", {{"position", 0}, {"items", {{{"kind", "Check"}}, {extra.rid, "Submenu"}}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body.dump());
    json body = row.body;
    body["rid"] = deepest;
    body["kind"] = "Submenu";
    EXPECT_EQ(call(row.command, body), "error: " + kTooDeep);
  }
  // New submenus are filled from the inside out: the inner one still fits around the top
  // submenu of the chain, the outer one no longer does.
  const json top = value("get", {{"rid", menu.rid}, {"kind", "Menu"}, {"id", "s1"}})[0];
  const json inner = {{"kind", "Submenu"}, {"items", {{top, "Submenu"}}}};
  EXPECT_EQ(call("new", {{"kind", "Submenu"}, {"options", {{"items", {inner}}}}}),
            "error: " + kTooDeep);
  EXPECT_EQ(render(root->description()), before);
  EXPECT_EQ(value("items", {{"rid", deepest}, {"kind", "Submenu"}}).size(), 1U);
  // The refused submenu was not taken in anywhere: it still nests as deep as a top menu may.
  auto extra_menu = std::dynamic_pointer_cast<MenuContainer>(entry(extra.rid));
  const Chain below = chain("b", kMaxMenuNesting);
  EXPECT_EQ(error_of(extra_menu->insert(0, {below.front()})), "ok");
}

TEST_F(MenuNesting, InsertingAddsTheHeightOfWhatGoesInToTheDepthOfWhereItGoes) {
  struct Row {
    int depth;   // of the menu put into, below the top of its chain
    int height;  // of the submenu put in: levels of submenus inside it
    std::string answer;
  };
  const std::vector<Row> rows = {
      {0, 0, "ok"},
      {0, kMaxMenuNesting - 1, "ok"},
      {0, kMaxMenuNesting, kTooDeep},
      {10, 21, "ok"},
      {10, 22, kTooDeep},
      {21, 10, "ok"},
      {21, 11, kTooDeep},
      {kMaxMenuNesting - 1, 0, "ok"},
      {kMaxMenuNesting, 0, kTooDeep},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.depth) + " + 1 + " + std::to_string(row.height));
    const Chain above = chain("a", row.depth + 1);
    const Chain inside = chain("i", row.height + 1);
    const std::shared_ptr<MenuContainer>& target = above.back();
    EXPECT_EQ(error_of(target->insert(0, {inside.front()})), row.answer);
    EXPECT_EQ(submenu_levels(above.front()->describe()),
              row.answer == "ok" ? row.depth + 1 + row.height : row.depth);
    if (row.answer != "ok") {
      EXPECT_TRUE(target->items().empty());
      // Nothing was recorded against the refused subtree: a fresh top menu takes it.
      EXPECT_EQ(error_of(submenu("top")->insert(0, {inside.front()})),
                row.height < kMaxMenuNesting ? "ok" : kTooDeep);
    }
  }

  // A full chain fits under nothing, not even under a menu that sits nowhere.
  const Chain full = chain("f", kMaxMenuNesting + 1);
  auto around = submenu("around");
  EXPECT_EQ(error_of(around->insert(0, {submenu("x"), full.front()})), kTooDeep);
  EXPECT_TRUE(around->items().empty());
  // A submenu inside itself is still refused as that, not as too deep.
  EXPECT_EQ(error_of(full.back()->insert(0, {full.front()})), kMenuInsideItself);
  EXPECT_EQ(error_of(full.back()->insert(0, {full.back()})), kMenuInsideItself);
}

TEST_F(MenuNesting, ASubmenuHeldInSeveralMenusCountsItsDeepestPlace) {
  // Each row takes the shared submenu out of its deep place in its own way.
  struct Row {
    std::string how;
    std::function<void(Chain& deep, const std::shared_ptr<MenuContainer>& shared)> leave;
  };
  const std::vector<Row> rows = {
      {"remove",
       [](Chain& deep, const std::shared_ptr<MenuContainer>& shared) {
         EXPECT_TRUE(deep.back()->remove(*shared));
         EXPECT_TRUE(deep.back()->remove(*shared));
       }},
      {"remove_at",
       [](Chain& deep, const std::shared_ptr<MenuContainer>& shared) {
         EXPECT_EQ(deep.back()->remove_at(0), shared);
         EXPECT_EQ(deep.back()->remove_at(1), shared);
       }},
      {"the deep menus go away",
       [](Chain& deep, const std::shared_ptr<MenuContainer>&) { deep.clear(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    const auto shallow = submenu("shallow");
    Chain deep = chain("d", 21);  // its last link sits 20 levels down
    const auto shared = submenu("shared");
    ASSERT_TRUE(shallow->insert(0, {shared}));
    // Held twice in the deep place: leaving one of the two keeps it as deep.
    ASSERT_TRUE(deep.back()->insert(0, {shared, submenu("between"), shared}));
    ASSERT_EQ(deep.back()->items().size(), 3U);
    const Chain ten = chain("t", 11);
    const Chain eleven = chain("e", 12);
    EXPECT_EQ(error_of(shared->insert(0, {eleven.front()})), kTooDeep);
    EXPECT_TRUE(deep.back()->remove(*shared));
    EXPECT_EQ(error_of(shared->insert(0, {eleven.front()})), kTooDeep);
    ASSERT_TRUE(deep.back()->insert(0, {shared}));

    EXPECT_EQ(error_of(shared->insert(0, {ten.front()})), "ok");
    EXPECT_EQ(submenu_levels(deep.front()->describe()), 20 + 1 + 1 + 10);
    EXPECT_EQ(error_of(shared->insert(0, {eleven.front()})), kTooDeep);
    // Nor may the deep menu now sit under anything: it is full.
    EXPECT_EQ(error_of(submenu("top")->insert(0, {deep.front()})), kTooDeep);
    ASSERT_TRUE(shared->remove(*ten.front()));

    row.leave(deep, shared);
    EXPECT_EQ(error_of(shared->insert(0, {eleven.front()})), "ok");
    EXPECT_EQ(submenu_levels(shallow->describe()), 1 + 1 + 11);
  }
}

TEST_F(MenuNesting, InsertionsRacingOnTwoThreadsCannotPassTheLimitTogether) {
  // Either insertion fits alone; both together would nest 16 + 1 + 15 + 1 + 15 levels.
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const Chain upper = chain("u", 17);
    const Chain middle = chain("m", 16);
    const Chain lower = chain("l", 16);
    std::atomic<int> taken{0};
    // Both threads spin until both are running, then insert at once. (Not std::latch: GCC 12's
    // atomic waits, which it is built on, can miss a wake-up where there is no futex, Windows.)
    std::atomic<int> ready{0};
    auto start = [&ready] {
      ready.fetch_add(1);
      while (ready.load() < 2) std::this_thread::yield();
    };
    {
      std::jthread first([&] {
        start();
        if (upper.back()->insert(0, {middle.front()})) ++taken;
      });
      std::jthread second([&] {
        start();
        if (middle.back()->insert(0, {lower.front()})) ++taken;
      });
    }
    EXPECT_EQ(taken.load(), 1);
    EXPECT_LE(submenu_levels(upper.front()->describe()), kMaxMenuNesting);
  }
}

// One submenu put twice into the next, 32 levels deep, stands for 2^32 entries: the walks
// still visit each menu once and the description stops at its limit.
TEST(MenuWidth, SharedSubmenusNeitherHangNorExplode) {
  Chain links;
  for (int i = 0; i <= kMaxMenuNesting; ++i) links.push_back(submenu("w" + std::to_string(i)));
  for (int i = 0; i < kMaxMenuNesting; ++i) {
    ASSERT_TRUE(links[i]->insert(0, {links[i + 1], links[i + 1]}));
  }
  auto lock = std::make_shared<MenuLeaf>(MenuKind::MenuItem, "lock", EntrySettings{.text = "Lock"});
  ASSERT_TRUE(links.back()->insert(0, {lock}));

  EXPECT_TRUE(links.front()->contains(*lock));
  EXPECT_EQ(links.front()->find_inside("lock"), lock);
  EXPECT_EQ(links.front()->find_inside("nothing"), nullptr);

  std::function<std::size_t(const std::vector<platform::MenuItem>&)> count =
      [&count](const std::vector<platform::MenuItem>& items) {
        std::size_t n = items.size();
        for (const auto& item : items) n += count(item.children);
        return n;
      };
  EXPECT_EQ(count(links.front()->description().items), kMaxDescribedEntries);
}

}  // namespace
}  // namespace keymoor::plugins
