#include "app/resource_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace keymoor::app {
namespace {

struct Thing final : Resource {};

// id_of names an object by the first id that holds it, and adds it when none does; an object
// held under two ids is named by the other once the first is closed.
TEST(ResourceTable, NamesEachObjectByTheFirstIdThatHoldsIt) {
  ResourceTable table;
  const auto a = std::make_shared<Thing>();
  const auto b = std::make_shared<Thing>();
  struct Step {
    const char* why;
    std::function<void()> change;
    ResourceId a_id;
    ResourceId b_id;
  };
  const Step steps[] = {
      {"added objects keep their ids", [&] { EXPECT_EQ(table.add(a), 1u); }, 1, 2},
      {"held twice, named by the first", [&] { EXPECT_EQ(table.add(a), 3u); }, 1, 2},
      {"the first closed, named by the second", [&] { EXPECT_TRUE(table.close(1)); }, 3, 2},
      {"closed everywhere, added afresh", [&] { EXPECT_TRUE(table.close(3)); }, 4, 2},
      {"closing an id that names another object", [&] { EXPECT_TRUE(table.close(2)); }, 4, 5},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    step.change();
    EXPECT_EQ(table.id_of(a), step.a_id);
    EXPECT_EQ(table.id_of(b), step.b_id);
    EXPECT_EQ(*table.get(step.a_id), a);
  }
}

}  // namespace
}  // namespace keymoor::app
