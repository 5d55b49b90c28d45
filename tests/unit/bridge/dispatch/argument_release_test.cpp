/*
 * Checks that freeing a command's arguments does not hold up the caller: a JSON tree with many
 * values is handed to the worker pool, a small one is freed in place, and raw bytes are left
 * alone. A pool with one worker lets the tests choose whether it is busy or stopped.
 */
#include "bridge/dispatch/argument_release.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <string>
#include <variant>

namespace keymoor::bridge {
namespace {

using nlohmann::json;

// Makes count + 2 nested values: the elements, their array and the width.
json pixel_values(std::size_t count) {
  json values = json::array();
  auto& elements = values.get_ref<json::array_t&>();
  elements.reserve(count);
  for (std::size_t i = 0; i < count; ++i) elements.emplace_back(std::uint64_t{i % 256});
  return json{{"rgba", std::move(values)}, {"width", 1024}};
}

TEST(ArgumentRelease, CountsEveryNestedValueButNotTheOuterOne) {
  struct Case {
    const char* text;
    std::size_t values;
  };
  for (const Case& c : {Case{"7", 0}, Case{"[]", 0}, Case{"[1]", 1}, Case{"{\"a\":[]}", 1},
                        Case{"{\"a\":[1,2],\"b\":{\"c\":[3]},\"d\":null}", 7}}) {
    const json value = json::parse(c.text);
    // The two checks together pin the exact count: more than n - 1, but not more than n. Zero is
    // left out of the first because 0 - 1 would wrap around.
    EXPECT_TRUE(c.values == 0 || holds_more_values_than(value, c.values - 1)) << c.text;
    EXPECT_FALSE(holds_more_values_than(value, c.values)) << c.text;
  }
  EXPECT_TRUE(holds_more_values_than(pixel_values(1 << 20), kValuesReleasedOnPool));
}

TEST(ArgumentRelease, LargeTreeLeavesTheCallerAtOnceWhileThePoolIsBusy) {
  WorkerPool pool(1);
  std::promise<void> unblock;
  // Occupies the only worker until set_value below, so a release that waited for the pool would
  // hang here.
  ASSERT_TRUE(pool.submit([ready = unblock.get_future()] { ready.wait(); }).has_value());

  std::variant<json, Bytes> body = pixel_values(kValuesReleasedOnPool + 1);
  release_arguments(pool, body);  // returns with the only worker still blocked
  ASSERT_TRUE(std::holds_alternative<json>(body));
  EXPECT_TRUE(std::get<json>(body).is_null());

  unblock.set_value();
  pool.shutdown();  // the queued release runs; a leak shows under the sanitizers
}

TEST(ArgumentRelease, EveryBodyIsReleasedInPlaceOrAfterShutdown) {
  WorkerPool pool(1);
  std::variant<json, Bytes> small = json{{"rid", 3}, {"label", std::string(100, 'x')}};
  release_arguments(pool, small);
  EXPECT_TRUE(std::get<json>(small).is_null());

  // A stopped pool takes no more jobs, so the large tree must be freed by the caller.
  pool.shutdown();
  std::variant<json, Bytes> large = pixel_values(kValuesReleasedOnPool * 2);
  release_arguments(pool, large);  // refused by the stopped pool, released here
  EXPECT_TRUE(std::get<json>(large).is_null());

  std::variant<json, Bytes> bytes = Bytes(1 << 20, 0x7f);
  release_arguments(pool, bytes);  // bytes stay with the caller, who frees them in one go
  EXPECT_EQ(std::get<Bytes>(bytes).size(), std::size_t{1} << 20);
}

}  // namespace
}  // namespace keymoor::bridge
