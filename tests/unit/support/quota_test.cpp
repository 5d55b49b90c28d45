#include "support/quota.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace keymoor::support {
namespace {

constexpr const char* kRefusal = "too many things for this page (limit 10)";

TEST(Quota, RefusalNamesTheLimit) {
  EXPECT_EQ(too_many_text("things", 10), kRefusal);
  EXPECT_EQ(too_many_text("tray icons", 16), "too many tray icons for this page (limit 16)");
}

// What a quota of 10 makes of a series of takes, each held until the row ends.
TEST(Quota, TakesUpToItsLimitAndNoFurther) {
  struct Row {
    const char* why;
    std::vector<std::size_t> takes;
    std::vector<bool> granted;
    std::size_t used;
  };
  const Row rows[] = {
      {"one at a time up to the limit", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       {true, true, true, true, true, true, true, true, true, true, false}, 10},
      {"the whole limit at once", {10, 1}, {true, false}, 10},
      {"more than the limit at once", {11, 10}, {false, true}, 10},
      {"a refused take leaves room for a smaller one", {6, 5, 4}, {true, false, true}, 10},
      {"nothing is always there", {10, 0}, {true, true}, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    auto quota = Quota::create(10, kRefusal);
    std::vector<QuotaShare> held;
    for (std::size_t i = 0; i < row.takes.size(); ++i) {
      Result<QuotaShare> share = quota->take(row.takes[i]);
      EXPECT_EQ(share.has_value(), row.granted[i]) << "take " << i;
      if (share) {
        held.push_back(std::move(*share));
      } else {
        EXPECT_EQ(share.error().message, kRefusal);
      }
    }
    EXPECT_EQ(quota->used(), row.used);
    held.clear();
    EXPECT_EQ(quota->used(), 0u);
  }
}

TEST(Quota, ASharePaysBackWhatItHoldsWhenItGoes) {
  auto quota = Quota::create(10, kRefusal);
  QuotaShare share = quota->share();
  ASSERT_TRUE(share.grow(4));
  ASSERT_TRUE(share.grow(6));
  Status past = share.grow(1);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message, kRefusal);
  EXPECT_EQ(share.units(), 10u);  // a refused growth changes nothing
  share.shrink(3);
  EXPECT_EQ(quota->used(), 7u);
  share.shrink(100);  // no more than it holds
  EXPECT_EQ(quota->used(), 0u);
  ASSERT_TRUE(share.grow(5));

  QuotaShare moved = std::move(share);
  EXPECT_EQ(quota->used(), 5u);
  QuotaShare other = quota->take(2).value();
  other = std::move(moved);  // pays back its own 2, takes over the 5
  EXPECT_EQ(quota->used(), 5u);
  other = QuotaShare();
  EXPECT_EQ(quota->used(), 0u);
}

TEST(Quota, AShareOutlivesTheLastOtherHolderOfItsQuota) {
  QuotaShare share;
  {
    auto quota = Quota::create(3, kRefusal);
    share = quota->take(3).value();
  }
  EXPECT_EQ(share.units(), 3u);
  share = QuotaShare();  // pays back to the quota it kept alive
}

TEST(Quota, AnEmptyShareCountsNothing) {
  QuotaShare share;
  EXPECT_TRUE(share.grow(1000));
  share.shrink(1);
  EXPECT_EQ(share.units(), 0u);
}

// Threads that take and give back at once never see more granted than the limit, and the
// count comes back to nothing.
TEST(Quota, ThreadsTakingAtOnceNeverPassTheLimit) {
  constexpr std::size_t kLimit = 64;
  auto quota = Quota::create(kLimit, kRefusal);
  std::atomic<std::size_t> holding{0};
  std::atomic<std::size_t> most{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        Result<QuotaShare> share = quota->take(1 + i % 3);
        if (!share) continue;
        const std::size_t now = holding.fetch_add(share->units()) + share->units();
        std::size_t seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        holding.fetch_sub(share->units());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_LE(most.load(), kLimit);
  EXPECT_EQ(quota->used(), 0u);
}

}  // namespace
}  // namespace keymoor::support
