/*
 * Sifts the web view's events and hands those that count to plan_, whose answers become the steps
 * the view carries out. Navigation ids tie a completion to the start it belongs to and keep the
 * window's own page apart from the service's. A step that shows the own page passes through noted,
 * which prepares navigation_starting to recognise it. When the browser process ends, the step
 * waits in reopening_ until opening gives it to the next web view.
 */
#include "platform/windows/web_view/page_recovery.h"

#include <utility>

namespace keymoor::platform::windows {

// Nullopt means the recovery takes no step: navigation_completed then leaves the view as it is.
std::optional<FailureKind> failure_for(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
      return FailureKind::NoAnswer;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
      return FailureKind::Untrusted;
    default:
      return std::nullopt;
  }
}

RecoveryStep PageRecovery::opening(std::string_view start) {
  // A new web view: its navigations are counted afresh, and nobody is asked about it yet.
  navigation_ = 0;
  navigation_address_.clear();
  own_page_asked_ = false;
  own_page_navigation_.reset();
  unresponsive_spell_ = false;
  asking_ = false;
  // Taken out as it is read, so a kept step opens one web view only.
  std::optional<RecoveryStep> step = std::exchange(reopening_, std::nullopt);
  if (!step || step->kind == RecoveryStep::Kind::Nothing) {
    step = RecoveryStep{.kind = RecoveryStep::Kind::Load, .address = std::string(start),
                        .page = {}, .retry_after = std::nullopt};
  }
  return noted(std::move(*step));
}

bool PageRecovery::navigation_starting(std::uint64_t id, std::string_view address) {
  // The own page reports no web address (about:blank, or a data address on some runtimes).
  if (own_page_asked_ && !is_web_address(address)) {
    own_page_asked_ = false;
    own_page_navigation_ = id;
    return true;
  }
  // A redirect starts again with the same id.
  return own_page_navigation_ == id;
}

// A redirect comes here again with the same id and replaces the address, so plan_ hears of the
// last one.
void PageRecovery::navigation_admitted(std::uint64_t id, std::string_view address) {
  navigation_ = id;
  navigation_address_.assign(address);
}

RecoveryStep PageRecovery::navigation_completed(std::uint64_t id, bool succeeded,
                                                COREWEBVIEW2_WEB_ERROR_STATUS status) {
  if (own_page_navigation_ == id) {
    own_page_navigation_.reset();
    return {};
  }
  // A newer navigation has been admitted since: with 7 admitted after 6, the end of 6 changes
  // nothing.
  if (id != navigation_) return {};
  if (succeeded) {
    plan_.committed(navigation_address_);
    return {};
  }
  const std::optional<FailureKind> kind = failure_for(status);
  if (!kind) return {};
  return noted(plan_.load_failed(navigation_address_, *kind));
}

void PageRecovery::document_started() { unresponsive_spell_ = false; }

RecoveryStep PageRecovery::render_process_ended(std::string_view shown, Clock::time_point now) {
  unresponsive_spell_ = false;
  return noted(plan_.web_process_ended(RecoveryPlan::ProcessEnd::Crashed, shown, now));
}

void PageRecovery::browser_process_ended(std::string_view shown, Clock::time_point now) {
  // Not passed through noted here, since opening does that and would clear the flag first anyway.
  reopening_ = plan_.web_process_ended(RecoveryPlan::ProcessEnd::Crashed, shown, now);
}

bool PageRecovery::unresponsive_reported(Clock::time_point now) {
  // Measured from the latest report, not the first, so a long hang reported at shorter gaps than
  // kSpellGap stays one spell and asks once.
  const bool same_spell = unresponsive_spell_ && now - last_unresponsive_ < kSpellGap;
  unresponsive_spell_ = true;
  last_unresponsive_ = now;
  if (same_spell || asking_) return false;
  asking_ = true;
  return true;
}

void PageRecovery::unresponsive_answered(Clock::time_point now) {
  asking_ = false;
  // The spell is timed from the answer, so time spent in the dialog does not make the next report
  // a new spell.
  last_unresponsive_ = now;
}

RecoveryStep PageRecovery::noted(RecoveryStep step) {
  if (step.kind == RecoveryStep::Kind::ShowOwnPage) own_page_asked_ = true;
  return step;
}

}  // namespace keymoor::platform::windows
