#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "support/restart_budget.h"
#include "support/retry_backoff.h"

namespace keymoor::support {
namespace {

using namespace std::chrono_literals;

TEST(RestartBudget, TheThirdFailureWithinAMinuteIsOneTooMany) {
  struct Case {
    const char* name;
    std::vector<std::chrono::seconds> failures;  // since the start
    std::vector<bool> restarts;
  };
  const std::vector<Case> cases = {
      {"three in quick succession", {0s, 1s, 2s}, {true, true, false}},
      {"a fourth after the third", {0s, 1s, 2s, 3s}, {true, true, false, false}},
      {"the first has left the minute", {0s, 30s, 60s}, {true, true, true}},
      {"just inside the minute", {0s, 30s, 59s}, {true, true, false}},
      {"one a minute for ever", {0s, 60s, 120s, 180s}, {true, true, true, true}},
  };
  const auto start = RestartBudget::Clock::time_point{} + 1h;
  for (const Case& row : cases) {
    RestartBudget budget(3, 1min);
    std::vector<bool> restarts;
    for (const auto at : row.failures) restarts.push_back(budget.restart_after_failure(start + at));
    EXPECT_EQ(restarts, row.restarts) << row.name;
  }
}

TEST(RestartBudget, AResetForgetsTheFailures) {
  RestartBudget budget(3, 1min);
  const auto now = RestartBudget::Clock::time_point{} + 1h;
  EXPECT_TRUE(budget.restart_after_failure(now));
  EXPECT_TRUE(budget.restart_after_failure(now));
  budget.reset();
  EXPECT_TRUE(budget.restart_after_failure(now));
}

TEST(RetryBackoff, WaitsDoubleFromTheFirstUpToTheLongestAndStartAgainAfterAReset) {
  RetryBackoff backoff(2s, 1min);
  std::vector<std::chrono::milliseconds> waits;
  for (int i = 0; i < 7; ++i) waits.push_back(backoff.next());
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{2s, 4s, 8s, 16s, 32s, 60s, 60s}));
  backoff.reset();
  EXPECT_EQ(backoff.next(), 2s);
}

}  // namespace
}  // namespace keymoor::support
