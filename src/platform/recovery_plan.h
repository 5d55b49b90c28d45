#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/failure_page.h"
#include "support/restart_budget.h"
#include "support/retry_backoff.h"

namespace keymoor::platform {

// Whether `address` is one the plan ever loads again (http or https). The window's own page
// has none: it is a document of no origin.
bool is_web_address(std::string_view address);

// What the window does next to keep the service shown. The back end carries it out: it loads
// `address`, or it shows `page` (a document of no origin) and calls RecoveryPlan::retry_due()
// once `retry_after` has passed.
struct RecoveryStep {
  enum class Kind : std::uint8_t { Nothing, Load, ShowOwnPage };
  Kind kind = Kind::Nothing;
  std::string address;  // Load: what to load; ShowOwnPage: the address that failed
  std::string page;     // ShowOwnPage: the window's own page, failure_page()'s
  std::optional<std::chrono::milliseconds> retry_after;  // ShowOwnPage: the next attempt
};

// How a window gives the user the service back without a restart of the program, the same for
// every back end, which only reports what its engine says and carries out the steps:
// - a web process that ends is replaced and the address it showed loaded again; the third crash
//   within a minute shows the window's own page instead, which waits for the user;
// - a top-level load that fails because the service cannot be reached shows the window's own
//   page, and the failed address is loaded again after 2 s, then after waits that double up to
//   a minute, and at once when the desktop says the network is back;
// - as soon as a document of the service commits, everything starts afresh.
// Only web addresses (http, https) are ever loaded again. One thread at a time.
class RecoveryPlan {
 public:
  using Clock = support::RestartBudget::Clock;
  enum class ProcessEnd : std::uint8_t { Crashed, OnPurpose };

  RecoveryPlan();

  // The page's web process ended; `shown` is the address the view showed then.
  RecoveryStep web_process_ended(ProcessEnd how, std::string_view shown, Clock::time_point now);
  // A top-level load of `address` failed because the service could not be reached.
  RecoveryStep load_failed(std::string_view address, FailureKind kind);
  // A top-level document of `address` committed. The window's own page is no web address and
  // changes nothing.
  void committed(std::string_view address);
  // The wait that came with the last ShowOwnPage is over.
  RecoveryStep retry_due();
  // The desktop says the network is there again.
  RecoveryStep network_back();
  // The user's reload key: the failed address while the own page shows (Nothing otherwise, and
  // the engine reloads as usual).
  RecoveryStep reload_asked();

  bool showing_own_page() const { return !failed_address_.empty(); }
  // Whether the back end should listen to the desktop's network monitor: only while a page that
  // retries by itself shows, so that a normal start does without the monitor.
  bool wants_network() const { return showing_own_page() && failure_ != FailureKind::Crashed; }

 private:
  RecoveryStep own_page(FailureKind kind, std::string_view address, bool retry);
  RecoveryStep load_failed_address();

  support::RestartBudget crashes_;
  support::RetryBackoff backoff_;
  std::string failed_address_;  // shown on the own page; empty when none shows
  FailureKind failure_ = FailureKind::NoAnswer;
  std::string last_address_;  // the last web address that committed
};

}  // namespace keymoor::platform
