#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace keymoor::platform::gtk {

// "Keymoor is not responding", with "Reload" and "Wait", in a bar above the page once the
// page's web process has not answered for about ten seconds (the engine notices after some
// seconds of its own; the bar waits for kPatienceSeconds more). It goes away by itself when the
// page answers again; "Wait" hides it and gives the page as long again.
//
// The widgets belong to the window; this object may outlive them and then does nothing.
class UnresponsiveBar {
 public:
  static constexpr guint kPatienceSeconds = 7;

  // `reload` ends the web process and loads the page again.
  UnresponsiveBar(WebKitWebView* view, std::function<void()> reload);
  ~UnresponsiveBar();
  UnresponsiveBar(const UnresponsiveBar&) = delete;
  UnresponsiveBar& operator=(const UnresponsiveBar&) = delete;

  GtkWidget* widget() const { return bar_; }

 private:
  void wait_again();
  void hide();
  static void on_responsive_changed(GObject* view, GParamSpec*, gpointer self);
  static gboolean on_patience_spent(gpointer self);
  static void on_response(GtkInfoBar*, gint response, gpointer self);
  static void on_destroyed(GtkWidget*, gpointer self);

  WebKitWebView* view_;
  std::function<void()> reload_;
  GtkWidget* bar_ = nullptr;  // the GtkInfoBar; null once destroyed
  guint patience_ = 0;
};

}  // namespace keymoor::platform::gtk
