#include "platform/linux/window/page_recovery.h"

#include <chrono>
#include <utility>

namespace keymoor::platform::gtk {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kCrashesTooMany = 3;
constexpr auto kCrashWindow = 1min;
constexpr auto kFirstRetry = 2s;
constexpr auto kLongestRetry = 1min;

bool is_web_address(const char* uri) {
  return uri != nullptr &&
         (g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://"));
}

// Whether a failed load means the service could not be reached. A load that was cancelled, or
// refused by a policy (the navigation rule, a response turned into a download), or a scheme
// the engine does not know, is none of that: the engine's own handling stays.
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

FailureKind kind_of(const GError* error, GNetworkMonitor* network) {
  if (!g_network_monitor_get_network_available(network) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE)) {
    return FailureKind::Offline;
  }
  return FailureKind::NoAnswer;
}

std::string host_of(const std::string& address) {
  GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return address;
  const char* host = g_uri_get_host(uri);
  std::string out = host != nullptr ? host : address;
  g_uri_unref(uri);
  return out;
}

}  // namespace

PageRecovery::PageRecovery(WebKitWebView* view)
    : view_(view), crashes_(kCrashesTooMany, kCrashWindow), backoff_(kFirstRetry, kLongestRetry) {
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_terminated), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
}

PageRecovery::~PageRecovery() {
  stop_retrying();
  listen_to_network(false);
  g_signal_handlers_disconnect_by_data(view_, this);
}

void PageRecovery::listen_to_network(bool listen) {
  // The desktop's network monitor is only asked for once something failed: a normal start
  // does without it.
  if (listen == (network_ != nullptr)) return;
  if (listen) {
    network_ = g_network_monitor_get_default();
    g_signal_connect(network_, "network-changed", G_CALLBACK(on_network_changed), this);
  } else {
    g_signal_handlers_disconnect_by_data(network_, this);
    network_ = nullptr;
  }
}

void PageRecovery::try_again() {
  stop_retrying();
  if (failed_address_.empty()) return;
  webkit_web_view_load_uri(view_, failed_address_.c_str());
}

void PageRecovery::restart_web_process() {
  // The engine then reports the process ended on purpose, and on_terminated loads the page.
  webkit_web_view_terminate_web_process(view_);
}

std::string PageRecovery::address_to_reload() const {
  if (!failed_address_.empty()) return failed_address_;
  const char* shown = webkit_web_view_get_uri(view_);
  if (is_web_address(shown)) return shown;
  return last_address_;
}

void PageRecovery::show_own_page(FailureKind kind, std::string address) {
  failure_ = kind;
  failed_address_ = std::move(address);
  // A document of no origin (about:blank): the service's scripts and the bridge's key are only
  // ever given to documents of the service's origin.
  const std::string page = failure_page(kind, host_of(failed_address_), failed_address_);
  webkit_web_view_load_html(view_, page.c_str(), nullptr);
}

void PageRecovery::retry_later() {
  stop_retrying();
  const auto wait = backoff_.next();
  retry_source_ = g_timeout_add(static_cast<guint>(wait.count()), on_retry, this);
}

void PageRecovery::stop_retrying() {
  if (retry_source_ != 0) g_source_remove(retry_source_);
  retry_source_ = 0;
}

gboolean PageRecovery::on_retry(gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  self->retry_source_ = 0;
  if (!self->failed_address_.empty()) {
    webkit_web_view_load_uri(self->view_, self->failed_address_.c_str());
  }
  return G_SOURCE_REMOVE;
}

void PageRecovery::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                 gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  const std::string address = self->address_to_reload();
  if (address.empty()) return;  // nothing was shown yet; the first load makes a new process
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API &&
      !self->crashes_.restart_after_failure(std::chrono::steady_clock::now())) {
    self->stop_retrying();
    self->show_own_page(FailureKind::Crashed, address);
    return;
  }
  self->failed_address_.clear();
  webkit_web_view_load_uri(self->view_, address.c_str());
}

gboolean PageRecovery::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri,
                                      GError* error, gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  if (!is_web_address(uri) || !unreachable(error)) return FALSE;
  self->listen_to_network(true);
  self->show_own_page(kind_of(error, self->network_), uri);
  self->retry_later();
  return TRUE;  // in place of the engine's one line
}

gboolean PageRecovery::on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                     GTlsCertificateFlags, gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  if (!is_web_address(uri)) return FALSE;
  // No exception is ever made for the certificate: the page offers only to try again.
  self->listen_to_network(true);
  self->show_own_page(FailureKind::Untrusted, uri);
  self->retry_later();
  return TRUE;
}

void PageRecovery::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (!is_web_address(uri)) return;  // the window's own page, or a blank one
  // A document arrived: whatever failed before answers again.
  self->stop_retrying();
  self->listen_to_network(false);
  self->backoff_.reset();
  self->failed_address_.clear();
  self->last_address_ = uri;
}

void PageRecovery::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  auto* self = static_cast<PageRecovery*>(data);
  if (!available || self->failed_address_.empty() || self->failure_ == FailureKind::Crashed) {
    return;
  }
  self->backoff_.reset();
  self->try_again();
}

}  // namespace keymoor::platform::gtk
