#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/recovery_plan.h"

namespace keymoor::platform::gtk {

// The engine's side of RecoveryPlan for one web view: the view's web process ending, top-level
// loads failing because the service cannot be reached (offline, no answer, a certificate the
// system does not trust) and documents committing go to the plan, and its steps are carried
// out here: a load, or the window's own page and a timer for the next attempt. Other failed
// loads (cancelled, refused by a policy, a frame's or a sub-resource's) keep the engine's
// handling.
class PageRecovery {
 public:
  // `view` outlives this object, or this object is destroyed first.
  explicit PageRecovery(WebKitWebView* view);
  ~PageRecovery();
  PageRecovery(const PageRecovery&) = delete;
  PageRecovery& operator=(const PageRecovery&) = delete;

  // The reload key: true when it loaded the failed address in place of the window's own page.
  bool reload();
  // Ends the web process on the user's word (a page that does not respond); the plan loads the
  // address it showed once more, and does not count it as a crash.
  void restart_web_process();

 private:
  void carry_out(RecoveryStep step);
  void stop_retrying();
  void update_network_listening();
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
  RecoveryPlan plan_;
  guint retry_source_ = 0;
  GNetworkMonitor* network_ = nullptr;  // the desktop's, while the plan wants it
};

}  // namespace keymoor::platform::gtk
