#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "platform/failure_page.h"
#include "support/restart_budget.h"
#include "support/retry_backoff.h"

namespace keymoor::platform::gtk {

// Gives the user the service back without a restart of the program:
// - a web process that ends (a crash, the memory limit, ended on purpose) is replaced and the
//   page loaded again; the third crash within a minute shows the window's own page instead;
// - a top-level load of the service that fails because the service cannot be reached (offline,
//   no answer, a certificate the system does not trust) shows the window's own page, and the
//   failed address is loaded again by itself after 2 s, then after waits that double up to a
//   minute, and at once when the desktop says the network is back.
// As soon as a document of the service commits, everything starts afresh. Errors of frames and
// sub-resources do not reach here: they are the page's business.
class PageRecovery {
 public:
  // `view` outlives this object, or this object is destroyed first.
  explicit PageRecovery(WebKitWebView* view);
  ~PageRecovery();
  PageRecovery(const PageRecovery&) = delete;
  PageRecovery& operator=(const PageRecovery&) = delete;

  // While the window's own page shows, reloading means loading the failed address again.
  bool showing_own_page() const { return !failed_address_.empty(); }
  void try_again();
  // Ends the web process on the user's word (a page that does not respond) and loads the
  // address it showed once more. Not counted as a crash.
  void restart_web_process();

 private:
  void show_own_page(FailureKind kind, std::string address);
  void retry_later();
  void stop_retrying();
  void listen_to_network(bool listen);
  // The address to load in a new web process: the failed one, or the one the view showed.
  std::string address_to_reload() const;
  static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                            gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer self);
  static gboolean on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                GTlsCertificateFlags, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
  static gboolean on_retry(gpointer self);

  WebKitWebView* view_;
  support::RestartBudget crashes_;
  support::RetryBackoff backoff_;
  std::string failed_address_;  // shown on the window's own page; empty when none shows
  FailureKind failure_ = FailureKind::NoAnswer;
  // The last address of the service that committed: what a replaced web process loads.
  std::string last_address_;
  guint retry_source_ = 0;
  GNetworkMonitor* network_ = nullptr;  // the desktop's, while the own page waits for it
};

}  // namespace keymoor::platform::gtk
