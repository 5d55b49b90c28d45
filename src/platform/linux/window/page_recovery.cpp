#include "platform/linux/window/page_recovery.h"

#include <chrono>
#include <string>
#include <utility>

namespace keymoor::platform::gtk {
namespace {

// Whether a failed load means the service could not be reached. A load that was cancelled, or
// refused by a policy (the navigation rule, a response turned into a download), or a scheme
// the engine does not know, is none of that.
bool unreachable(const GError* error) {
  if (error == nullptr) return false;
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
      error->domain == WEBKIT_DOWNLOAD_ERROR) {
    return false;
  }
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    return error->code == WEBKIT_NETWORK_ERROR_FAILED ||
           error->code == WEBKIT_NETWORK_ERROR_TRANSPORT;
  }
  return !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

FailureKind kind_of(const GError* error) {
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE) ||
      !g_network_monitor_get_network_available(g_network_monitor_get_default())) {
    return FailureKind::Offline;
  }
  return FailureKind::NoAnswer;
}

}  // namespace

PageRecovery::PageRecovery(WebKitWebView* view) : view_(view) {
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_terminated), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
}

PageRecovery::~PageRecovery() {
  stop_retrying();
  if (network_ != nullptr) g_signal_handlers_disconnect_by_data(network_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
}

bool PageRecovery::reload() {
  if (!plan_.showing_own_page()) return false;
  carry_out(plan_.reload_asked());
  return true;
}

void PageRecovery::restart_web_process() {
  // The engine then reports that the process was ended on purpose (on_terminated).
  webkit_web_view_terminate_web_process(view_);
}

void PageRecovery::carry_out(RecoveryStep step) {
  if (step.kind == RecoveryStep::Kind::Nothing) return;
  stop_retrying();  // the step replaces whatever attempt was planned
  if (step.kind == RecoveryStep::Kind::Load) {
    webkit_web_view_load_uri(view_, step.address.c_str());
  } else {
    // Without a base address the page is a document of no origin (about:blank), which gets
    // neither the service's scripts nor the bridge's key.
    webkit_web_view_load_html(view_, step.page.c_str(), nullptr);
    if (step.retry_after) {
      retry_source_ = g_timeout_add(static_cast<guint>(step.retry_after->count()), on_retry, this);
    }
  }
  update_network_listening();
}

void PageRecovery::stop_retrying() {
  if (retry_source_ != 0) g_source_remove(retry_source_);
  retry_source_ = 0;
}

void PageRecovery::update_network_listening() {
  const bool wanted = plan_.wants_network();
  if (wanted == (network_ != nullptr)) return;
  if (wanted) {
    network_ = g_network_monitor_get_default();
    g_signal_connect(network_, "network-changed", G_CALLBACK(on_network_changed), this);
  } else {
    g_signal_handlers_disconnect_by_data(network_, this);
    network_ = nullptr;
  }
}

gboolean PageRecovery::on_retry(gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  self->retry_source_ = 0;
  self->carry_out(self->plan_.retry_due());
  return G_SOURCE_REMOVE;
}

void PageRecovery::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                 gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  const char* shown = webkit_web_view_get_uri(view);
  const auto how = reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API
                       ? RecoveryPlan::ProcessEnd::OnPurpose
                       : RecoveryPlan::ProcessEnd::Crashed;
  self->carry_out(self->plan_.web_process_ended(how, shown != nullptr ? shown : "",
                                                RecoveryPlan::Clock::now()));
}

gboolean PageRecovery::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri,
                                      GError* error, gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  if (uri == nullptr || !unreachable(error)) return FALSE;
  RecoveryStep step = self->plan_.load_failed(uri, kind_of(error));
  if (step.kind == RecoveryStep::Kind::Nothing) return FALSE;
  self->carry_out(std::move(step));
  return TRUE;  // in place of the engine's one line
}

gboolean PageRecovery::on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                     GTlsCertificateFlags, gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  // No exception is ever made for the certificate: the page offers only to try again.
  RecoveryStep step = self->plan_.load_failed(uri != nullptr ? uri : "", FailureKind::Untrusted);
  if (step.kind == RecoveryStep::Kind::Nothing) return FALSE;
  self->carry_out(std::move(step));
  return TRUE;
}

void PageRecovery::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* self = static_cast<PageRecovery*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  const bool was_own_page = self->plan_.showing_own_page();
  self->plan_.committed(uri != nullptr ? uri : "");
  // A document of the service arrived: whatever failed before answers again.
  if (was_own_page && !self->plan_.showing_own_page()) self->stop_retrying();
  self->update_network_listening();
}

void PageRecovery::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  if (available) self->carry_out(self->plan_.network_back());
}

}  // namespace keymoor::platform::gtk
