#include "bridge/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace keymoor::bridge {
namespace {

using nlohmann::json;

TEST(ReleaseJson, TakesApartNestedAndLargeValuesAndLeavesNull) {
  json pixels = json::array();
  for (int i = 0; i < 100000; ++i) pixels.push_back(i % 251);
  const std::string text = "[[],{},[{\"a\":[1,{\"b\":{}}]},\"s\",null],{\"x\":{\"y\":[2,[3]]}}]";
  for (json value : {json(7), json::object(), json::parse(text),
                     json{{"rgba", pixels}, {"width", 250}, {"height", 100}}}) {
    release_json(value);
    EXPECT_TRUE(value.is_null());
  }
}

TEST(ReleaseJson, TakesApartTheDeepestValueAPageMaySend) {
  const std::string text =
      std::string(kMaxJsonNesting, '[') + "1" + std::string(kMaxJsonNesting, ']');
  Result<json> value = parse_json_text(text);
  ASSERT_TRUE(value) << value.error().message;
  release_json(*value);
  EXPECT_TRUE(value->is_null());
}

}  // namespace
}  // namespace keymoor::bridge
