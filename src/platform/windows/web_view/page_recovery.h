#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/failure_page.h"
#include "platform/recovery_plan.h"
#include "platform/windows/web_view/webview2/types.h"

namespace keymoor::platform::windows {

// What a failed top-level load of the service means to the user, by the engine's error status:
// the service cannot be reached (no name, no connection, no answer in time, a connection cut
// off) or cannot be trusted (its certificate). Nothing for the rest (a cancelled navigation, a
// redirect loop, a client certificate the service asks for...), whose handling stays the
// engine's.
std::optional<FailureKind> failure_for(COREWEBVIEW2_WEB_ERROR_STATUS status);

// The Edge web view's side of RecoveryPlan for one window: it tells the plan what the engine
// reports, in the engine's terms, and keeps what only this engine needs besides:
// - which top-level navigation is which: the window's own page, shown with NavigateToString, is
//   neither judged by the navigation rule nor a success or failure of the service, and the
//   address that fails is the one its navigation started with;
// - the browser process ending, which takes the web view with it: the window makes a new
//   browser and web view, which open with what the plan says (the address again, or after the
//   third crash within a minute the window's own page);
// - the page not answering, which the engine reports again every few seconds: the user is
//   asked once while the reports go on.
// It outlives the window's web views. Decides only; the web view and the window carry the
// steps out. Main thread only; the caller gives the time, so that tests can make it up.
class PageRecovery {
 public:
  using Clock = RecoveryPlan::Clock;

  // A report that the page does not answer which comes this long after the one before starts
  // a new spell, and the user is asked again.
  static constexpr Clock::duration kSpellGap = std::chrono::seconds(15);

  // What a new web view of the window shows first: `start` (the window's address), or after a
  // browser that ended what the plan said then.
  RecoveryStep opening(std::string_view start);

  // A top-level navigation starts, to `address`. True when it is the window's own page, which
  // no navigation rule judges.
  bool navigation_starting(std::uint64_t id, std::string_view address);
  // The top-level navigation `id` that the navigation rule let through.
  void navigation_admitted(std::uint64_t id, std::string_view address);
  // The window's own page for a service out of reach, or Nothing.
  RecoveryStep navigation_completed(std::uint64_t id, bool succeeded,
                                    COREWEBVIEW2_WEB_ERROR_STATUS status);
  // A new document takes over the view: a page that did not answer has answered.
  void document_started();

  // The page's render process ended; `shown` is the address the view reported then.
  RecoveryStep render_process_ended(std::string_view shown, Clock::time_point now);
  // The browser process ended; the next opening() says what the new web view shows.
  void browser_process_ended(std::string_view shown, Clock::time_point now);
  // The engine reports that the page does not answer: true when the user is to be asked.
  bool unresponsive_reported(Clock::time_point now);
  // The user has answered (or the question went with its web view). Should the page still not
  // answer, the spell goes on and the user is not asked again.
  void unresponsive_answered(Clock::time_point now);

  RecoveryStep retry_due() { return noted(plan_.retry_due()); }
  RecoveryStep network_back() { return noted(plan_.network_back()); }
  // The user's reload key: the failed address while the own page shows, Nothing otherwise.
  RecoveryStep reload_asked() { return noted(plan_.reload_asked()); }
  bool showing_own_page() const { return plan_.showing_own_page(); }
  bool wants_network() const { return plan_.wants_network(); }

 private:
  // Every step goes out through here: the own page it shows is the next document of no address.
  RecoveryStep noted(RecoveryStep step);

  RecoveryPlan plan_;
  // What the web view after a browser that ended opens with.
  std::optional<RecoveryStep> reopening_;
  // The top-level navigation of the service under way.
  std::uint64_t navigation_ = 0;
  std::string navigation_address_;
  // The own page asked for and not started yet, then its navigation.
  bool own_page_asked_ = false;
  std::optional<std::uint64_t> own_page_navigation_;
  // A spell of reports that the page does not answer, the last report's time, and whether the
  // user's answer is awaited.
  bool unresponsive_spell_ = false;
  Clock::time_point last_unresponsive_{};
  bool asking_ = false;
};

}  // namespace keymoor::platform::windows
