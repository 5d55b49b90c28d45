// The Edge web view's side of the recovery plan over made-up engine reports and a made-up clock:
// which error statuses show the window's own page, that the own page's navigation counts for
// nothing, what a new browser opens with, and when the user is asked about a page that does
// not answer. The plan's own rules (the crash budget, the waits) have their tests beside it.
#include "platform/windows/web_view/page_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace keymoor::platform::windows {
namespace {

using namespace std::chrono_literals;
using Kind = RecoveryStep::Kind;

constexpr char kStart[] = "https://keymoor.example/";
constexpr char kVault[] = "https://keymoor.example/vault";
constexpr char kHost[] = "keymoor.example";
constexpr auto kNoStatus = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;

const PageRecovery::Clock::time_point kT0 = PageRecovery::Clock::time_point{} + 1h;

std::string kind_name(Kind kind) {
  switch (kind) {
    case Kind::Nothing: return "Nothing";
    case Kind::Load: return "Load";
    case Kind::ShowOwnPage: return "ShowOwnPage";
  }
  return "?";
}

void expect_load(const RecoveryStep& step, const std::string& address) {
  EXPECT_EQ(kind_name(step.kind), "Load");
  EXPECT_EQ(step.address, address);
}

void expect_own_page(const RecoveryStep& step, FailureKind kind, const std::string& address,
                     std::optional<std::chrono::milliseconds> retry_after) {
  EXPECT_EQ(kind_name(step.kind), "ShowOwnPage");
  EXPECT_EQ(step.page, failure_page(kind, kHost, address));
  EXPECT_EQ(step.retry_after, retry_after);
}

// The recovery of a window whose web view opened the start address and then loaded `address`.
struct Window {
  PageRecovery recovery;
  std::uint64_t next_id = 1;

  explicit Window(const std::string& address = kVault) {
    expect_load(recovery.opening(kStart), kStart);
    EXPECT_EQ(kind_name(load(address, true).kind), "Nothing");
  }
  // A top-level navigation of the service that the rule lets through, and its end.
  RecoveryStep load(const std::string& address, bool succeeds,
                    COREWEBVIEW2_WEB_ERROR_STATUS status = kNoStatus) {
    const std::uint64_t id = next_id++;
    EXPECT_FALSE(recovery.navigation_starting(id, address));
    recovery.navigation_admitted(id, address);
    recovery.document_started();
    return recovery.navigation_completed(id, succeeds, status);
  }
  // The window's own page, asked for with ShowOwnPage, loads as a document of no address.
  void own_page_loads(const char* reported = "about:blank") {
    const std::uint64_t id = next_id++;
    EXPECT_TRUE(recovery.navigation_starting(id, reported));
    recovery.document_started();
    EXPECT_EQ(kind_name(recovery.navigation_completed(id, true, kNoStatus).kind), "Nothing");
  }
};

TEST(PageRecovery, ErrorStatusesThatMeanTheServiceCannotBeReachedOrTrusted) {
  struct Row {
    COREWEBVIEW2_WEB_ERROR_STATUS status;
    std::optional<FailureKind> kind;
  };
  const Row rows[] = {
      {COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT, FailureKind::Untrusted},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, FailureKind::Untrusted},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS, std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED, FailureKind::Untrusted},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID, FailureKind::Untrusted},
      {COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, FailureKind::NoAnswer},
      {COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, FailureKind::NoAnswer},
      {COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE, std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, FailureKind::NoAnswer},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, FailureKind::NoAnswer},
      {COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, FailureKind::NoAnswer},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, FailureKind::NoAnswer},
      {COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, FailureKind::NoAnswer},
      {COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED, std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR, std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED, std::nullopt},
      {static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(19), std::nullopt},  // a newer runtime's
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("status " + std::to_string(row.status));
    EXPECT_EQ(failure_for(row.status), row.kind);
    // And what the window does with it: its own page for those, the engine's for the rest.
    Window window;
    const RecoveryStep step = window.load(kVault, false, row.status);
    if (row.kind) {
      expect_own_page(step, *row.kind, kVault, 2s);
    } else {
      EXPECT_EQ(kind_name(step.kind), "Nothing");
    }
    EXPECT_EQ(window.recovery.showing_own_page(), row.kind.has_value());
  }
}

TEST(PageRecovery, TheOwnPagesNavigationIsNeitherJudgedNorASuccessOfTheService) {
  for (const char* reported : {"about:blank", "data:text/html;charset=utf-8;base64,PCFkb2N0"}) {
    SCOPED_TRACE(reported);
    Window window;
    (void)window.load(kVault, false, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
    window.own_page_loads(reported);
    EXPECT_TRUE(window.recovery.showing_own_page());
    expect_load(window.recovery.retry_due(), kVault);
    // The retry fails in turn: the next wait is longer; it succeeds: the own page is gone.
    expect_own_page(window.load(kVault, false, COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT),
                    FailureKind::NoAnswer, kVault, 4s);
    window.own_page_loads(reported);
    expect_load(window.recovery.reload_asked(), kVault);
    EXPECT_EQ(kind_name(window.load(kVault, true).kind), "Nothing");
    EXPECT_FALSE(window.recovery.showing_own_page());
    EXPECT_EQ(kind_name(window.recovery.retry_due().kind), "Nothing");
  }
}

TEST(PageRecovery, OnlyTopLevelNavigationsTheRuleLetThroughCount) {
  Window window;
  // A blank document of the engine's is not the window's own page when none was asked for.
  EXPECT_FALSE(window.recovery.navigation_starting(40, "about:blank"));
  // A foreign link the rule cancelled: the engine reports it failed, and nothing follows.
  EXPECT_FALSE(window.recovery.navigation_starting(41, "https://example.invalid/"));
  const RecoveryStep cancelled =
      window.recovery.navigation_completed(41, false, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
  EXPECT_EQ(kind_name(cancelled.kind), "Nothing");
  EXPECT_FALSE(window.recovery.showing_own_page());
  // A redirect keeps its id: the address that fails is the last one it started with.
  EXPECT_FALSE(window.recovery.navigation_starting(42, kStart));
  window.recovery.navigation_admitted(42, kStart);
  EXPECT_FALSE(window.recovery.navigation_starting(42, kVault));
  window.recovery.navigation_admitted(42, kVault);
  expect_own_page(
      window.recovery.navigation_completed(42, false, COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT),
      FailureKind::NoAnswer, kVault, 2s);
}

TEST(PageRecovery, ARenderProcessLoadsThePageAgainAndABrowserMakesANewWebViewThatDoes) {
  struct Row {
    const char* name;
    bool browser;  // which process ends the second time
  };
  for (const Row row : {Row{"renderers only", false}, Row{"a browser among them", true}}) {
    SCOPED_TRACE(row.name);
    Window window;
    expect_load(window.recovery.render_process_ended(kVault, kT0), kVault);
    EXPECT_EQ(kind_name(window.load(kVault, true).kind), "Nothing");
    if (row.browser) {
      // The dead browser's web view says nothing of what it showed.
      window.recovery.browser_process_ended("", kT0 + 20s);
      expect_load(window.recovery.opening(kStart), kVault);
    } else {
      expect_load(window.recovery.render_process_ended("about:blank", kT0 + 20s), kVault);
    }
    EXPECT_EQ(kind_name(window.load(kVault, true).kind), "Nothing");
    // The third within a minute: the window's own page, which waits for the user.
    expect_own_page(window.recovery.render_process_ended(kVault, kT0 + 40s), FailureKind::Crashed,
                    kVault, std::nullopt);
    window.own_page_loads();
    EXPECT_FALSE(window.recovery.wants_network());
    EXPECT_EQ(kind_name(window.recovery.retry_due().kind), "Nothing");
  }
}

TEST(PageRecovery, ANewBrowserAfterTheThirdCrashOpensWithTheWindowsOwnPage) {
  Window window;
  for (int crash = 0; crash < 3; ++crash) {
    SCOPED_TRACE("browser crash " + std::to_string(crash + 1));
    window.recovery.browser_process_ended(kVault, kT0 + crash * 10s);
    const RecoveryStep opened = window.recovery.opening(kStart);
    if (crash < 2) {
      expect_load(opened, kVault);
      EXPECT_EQ(kind_name(window.load(kVault, true).kind), "Nothing");
    } else {
      expect_own_page(opened, FailureKind::Crashed, kVault, std::nullopt);
      window.own_page_loads();
    }
  }
  expect_load(window.recovery.reload_asked(), kVault);
  // A browser that ends before anything was shown opens with the window's address.
  PageRecovery fresh;
  expect_load(fresh.opening(kStart), kStart);
  fresh.browser_process_ended("", kT0);
  expect_load(fresh.opening(kStart), kStart);
}

TEST(PageRecovery, AnUnresponsivePageIsAskedAboutOncePerSpell) {
  Window window;
  PageRecovery& recovery = window.recovery;
  EXPECT_TRUE(recovery.unresponsive_reported(kT0));
  // The reports go on while the user has not answered, and after the answer.
  EXPECT_FALSE(recovery.unresponsive_reported(kT0 + 5s));
  recovery.unresponsive_answered(kT0 + 30s);
  EXPECT_FALSE(recovery.unresponsive_reported(kT0 + 40s));
  EXPECT_FALSE(recovery.unresponsive_reported(kT0 + 50s));
  // The reports stopped for as long as the gap: the page answered, and this is a new spell.
  EXPECT_TRUE(recovery.unresponsive_reported(kT0 + 50s + PageRecovery::kSpellGap));
  recovery.unresponsive_answered(kT0 + 70s);
  EXPECT_FALSE(recovery.unresponsive_reported(kT0 + 72s));
  // A new document answers too, and so does a new render process.
  recovery.document_started();
  EXPECT_TRUE(recovery.unresponsive_reported(kT0 + 75s));
  recovery.unresponsive_answered(kT0 + 76s);
  (void)recovery.render_process_ended(kVault, kT0 + 77s);
  EXPECT_TRUE(recovery.unresponsive_reported(kT0 + 78s));
  // The question went with its web view: the new one starts with nobody asked.
  recovery.browser_process_ended(kVault, kT0 + 78s);
  expect_load(recovery.opening(kStart), kVault);
  EXPECT_TRUE(recovery.unresponsive_reported(kT0 + 79s));
}

}  // namespace
}  // namespace keymoor::platform::windows
