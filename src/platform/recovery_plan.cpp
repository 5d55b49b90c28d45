/*
 * Turns what a back end reports about its web view into the next step: load an address, show the
 * window's own page, or do nothing. A non-empty failed address means that the own page shows;
 * failures set it, and a commit or a reload after an ended process clears it. Retries, network
 * news and the reload key all load that address, and it stays set until a web document commits, so
 * a further failure keeps the waits growing.
 */
#include "platform/recovery_plan.h"

#include <utility>

#include "support/url.h"

namespace keymoor::platform {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kCrashesTooMany = 3;
constexpr auto kCrashWindow = 1min;
constexpr auto kFirstRetry = 2s;
constexpr auto kLongestRetry = 1min;

std::string host_of(std::string_view address) {
  const auto parsed = url::parse(address);
  // Text without a host is used whole, so the page still has something to name.
  if (!parsed || parsed->hostname().empty()) return std::string(address);
  return parsed->hostname();
}

RecoveryStep load(std::string address) {
  return {.kind = RecoveryStep::Kind::Load, .address = std::move(address), .page = {},
          .retry_after = std::nullopt};
}

}  // namespace

bool is_web_address(std::string_view address) {
  return address.starts_with("http://") || address.starts_with("https://");
}

RecoveryPlan::RecoveryPlan()
    : crashes_(kCrashesTooMany, kCrashWindow), backoff_(kFirstRetry, kLongestRetry) {}

RecoveryStep RecoveryPlan::own_page(FailureKind kind, std::string_view address, bool retry) {
  failure_ = kind;
  failed_address_.assign(address);
  RecoveryStep step{.kind = RecoveryStep::Kind::ShowOwnPage, .address = failed_address_,
                    .page = failure_page(kind, host_of(address), address),
                    .retry_after = std::nullopt};
  if (retry) step.retry_after = backoff_.next();
  return step;
}

RecoveryStep RecoveryPlan::load_failed_address() {
  if (failed_address_.empty()) return {};
  return load(failed_address_);
}

RecoveryStep RecoveryPlan::web_process_ended(ProcessEnd how, std::string_view shown,
                                             Clock::time_point now) {
  // The own page stands for the address that failed; a blank view for the last one shown.
  std::string address = !failed_address_.empty() ? failed_address_
                        : is_web_address(shown)  ? std::string(shown)
                                                 : last_address_;
  if (address.empty()) return {};  // nothing was shown yet: the first load makes a process
  // An end on purpose skips the crash budget, so it uses up none of it.
  if (how == ProcessEnd::Crashed && !crashes_.restart_after_failure(now)) {
    return own_page(FailureKind::Crashed, address, false);
  }
  failed_address_.clear();
  return load(std::move(address));
}

RecoveryStep RecoveryPlan::load_failed(std::string_view address, FailureKind kind) {
  if (!is_web_address(address)) return {};
  return own_page(kind, address, true);
}

void RecoveryPlan::committed(std::string_view address) {
  // The own page commits too; without this check it would erase the address it stands for.
  if (!is_web_address(address)) return;
  failed_address_.clear();
  backoff_.reset();
  last_address_.assign(address);
}

RecoveryStep RecoveryPlan::retry_due() {
  // A wait begun by an earlier failure may run out while the crash page shows; that page leaves
  // only for the user's reload or another process end.
  if (failure_ == FailureKind::Crashed) return {};
  return load_failed_address();
}

RecoveryStep RecoveryPlan::network_back() {
  if (!wants_network()) return {};
  backoff_.reset();
  return load_failed_address();
}

RecoveryStep RecoveryPlan::reload_asked() { return load_failed_address(); }

}  // namespace keymoor::platform
