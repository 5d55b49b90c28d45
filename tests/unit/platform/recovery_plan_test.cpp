/*
 * Exercises the plan that decides what a web view does after its process ends or a load fails:
 * load an address, show the window's own page, or do nothing. The tests play the window's part by
 * reporting commits, process ends and failures, then checking the step that comes back. State
 * builds up in the plan between calls, so the order of the reports matters. Times are passed in
 * and waits are only returned, so no test sleeps.
 */
#include "platform/recovery_plan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace keymoor::platform {
namespace {

using namespace std::chrono_literals;
using Kind = RecoveryStep::Kind;
using ProcessEnd = RecoveryPlan::ProcessEnd;

constexpr char kVault[] = "https://keymoor.example/vault";
const auto kStart = RecoveryPlan::Clock::time_point{} + 1h;

TEST(RecoveryPlan, ACrashedWebProcessLoadsWhatItShowedUntilTheThirdCrashInAMinute) {
  RecoveryPlan plan;
  plan.committed(kVault);
  for (int i = 0; i < 2; ++i) {
    // The crashes fall at 0 s and 1 s, and the one after the loop at 2 s, all within the same
    // minute.
    const RecoveryStep step = plan.web_process_ended(ProcessEnd::Crashed, kVault, kStart + i * 1s);
    EXPECT_EQ(step.kind, Kind::Load);
    EXPECT_EQ(step.address, kVault);
  }
  const RecoveryStep third = plan.web_process_ended(ProcessEnd::Crashed, kVault, kStart + 2s);
  EXPECT_EQ(third.kind, Kind::ShowOwnPage);
  EXPECT_EQ(third.address, kVault);
  EXPECT_NE(third.page.find("Keymoor can't show keymoor.example"), std::string::npos);
  EXPECT_FALSE(third.retry_after) << "a page that keeps crashing waits for the user";
  EXPECT_TRUE(plan.showing_own_page());
  EXPECT_FALSE(plan.wants_network());
  // Even if a retry is reported due, a crash page must not reload by itself; only the user's
  // reload leaves it.
  EXPECT_EQ(plan.retry_due().kind, Kind::Nothing);
  // Try again: the reload key loads the address.
  const RecoveryStep again = plan.reload_asked();
  EXPECT_EQ(again.kind, Kind::Load);
  EXPECT_EQ(again.address, kVault);
}

TEST(RecoveryPlan, AProcessEndedOnPurposeIsNoCrashAndABlankViewLoadsTheLastAddress) {
  RecoveryPlan plan;
  EXPECT_EQ(plan.web_process_ended(ProcessEnd::Crashed, "", kStart).kind, Kind::Nothing)
      << "nothing was shown yet";
  plan.committed(kVault);
  // Five ends at the same instant, more than the three crashes that would bring up the own page,
  // show that these are not counted. The view reports a blank address, so the one loaded must come
  // from the last commit.
  for (int i = 0; i < 5; ++i) {
    const RecoveryStep step = plan.web_process_ended(ProcessEnd::OnPurpose, "about:blank", kStart);
    EXPECT_EQ(step.kind, Kind::Load);
    EXPECT_EQ(step.address, kVault);
  }
}

TEST(RecoveryPlan, AnUnreachableServiceIsTriedAgainAfterGrowingWaitsUntilItAnswers) {
  RecoveryPlan plan;
  std::vector<std::chrono::milliseconds> waits;
  RecoveryStep step = plan.load_failed(kVault, FailureKind::NoAnswer);
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(step.kind, Kind::ShowOwnPage);
    EXPECT_NE(step.page.find("Keymoor can't reach keymoor.example"), std::string::npos);
    // An assertion rather than an expectation, since the next line dereferences the optional.
    ASSERT_TRUE(step.retry_after);
    waits.push_back(*step.retry_after);
    const RecoveryStep retry = plan.retry_due();
    ASSERT_EQ(retry.kind, Kind::Load);
    EXPECT_EQ(retry.address, kVault);
    step = plan.load_failed(kVault, FailureKind::NoAnswer);
  }
  // The wait doubles from 2 s up to 32 s; the next would be 64 s but is held at 60 s, and stays
  // there.
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{2s, 4s, 8s, 16s, 32s, 60s, 60s}));
  EXPECT_TRUE(plan.wants_network());
  // The network is back: at once, and the waits start from the first again.
  EXPECT_EQ(plan.network_back().address, kVault);
  EXPECT_EQ(plan.load_failed(kVault, FailureKind::Offline).retry_after, 2s);
  // The own page committing changes nothing; the service's document ends it all.
  plan.committed("about:blank");
  EXPECT_TRUE(plan.showing_own_page());
  plan.committed(kVault);
  EXPECT_FALSE(plan.showing_own_page());
  EXPECT_FALSE(plan.wants_network());
  // A retry that comes due after the service's document has committed must not load the page
  // again.
  EXPECT_EQ(plan.retry_due().kind, Kind::Nothing);
  EXPECT_EQ(plan.reload_asked().kind, Kind::Nothing) << "the engine reloads as usual";
  // The commit also resets the waits: the failure before it already got 2 s, so without a reset
  // this one would get 4 s.
  EXPECT_EQ(plan.load_failed(kVault, FailureKind::NoAnswer).retry_after, 2s);
}

TEST(RecoveryPlan, OnlyWebAddressesGetTheOwnPage) {
  RecoveryPlan plan;
  for (const char* address : {"about:blank", "data:text/html,x", "file:///etc/passwd", ""}) {
    EXPECT_EQ(plan.load_failed(address, FailureKind::NoAnswer).kind, Kind::Nothing) << address;
  }
  // Plain http and an explicit port still count as a web address.
  EXPECT_EQ(plan.load_failed("http://keymoor.example:8080/", FailureKind::Untrusted).kind,
            Kind::ShowOwnPage);
}

}  // namespace
}  // namespace keymoor::platform
