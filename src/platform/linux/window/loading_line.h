#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace keymoor::platform::gtk {

// A thin progress line along the top of the page while a top-level load takes longer than
// kDelayMilliseconds: it sweeps while nothing has arrived yet (a service that is slow to
// answer, or does not answer at all) and then fills with the engine's estimate until the load
// has finished. Quick loads never show it.
//
// The widget belongs to the window; this object may outlive it and then does nothing.
class LoadingLine {
 public:
  static constexpr guint kDelayMilliseconds = 500;

  explicit LoadingLine(WebKitWebView* view);
  ~LoadingLine();
  LoadingLine(const LoadingLine&) = delete;
  LoadingLine& operator=(const LoadingLine&) = delete;

  GtkWidget* widget() const { return line_; }

 private:
  void stop();
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_progress(GObject*, GParamSpec*, gpointer self);
  static gboolean on_delay_over(gpointer self);
  static gboolean on_sweep(gpointer self);
  static void on_destroyed(GtkWidget*, gpointer self);

  WebKitWebView* view_;
  GtkWidget* line_ = nullptr;  // the GtkProgressBar; null once destroyed
  guint delay_ = 0;
  guint sweep_ = 0;
  bool committed_ = false;
};

}  // namespace keymoor::platform::gtk
