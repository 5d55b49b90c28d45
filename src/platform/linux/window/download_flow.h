#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/linux/window/download_bar.h"

namespace keymoor::platform::gtk {

// One download the user asked for, from the save dialog to the file in place.
//
// The desktop's save dialog (through the portal where there is one) proposes the page's name
// for it, made safe, in the user's Downloads folder, and asks before it replaces a file. The
// engine writes into a new file of our own beside the destination, which takes the
// destination's name only once it is complete: a cancelled or failed download leaves no part
// of itself and never touches a file that was there before. The bar shows the progress of a
// download that takes a while, then its outcome.
class DownloadFlow {
 public:
  // Takes a reference to `download`; `ended` is called (on the main thread, from an idle
  // callback) once the flow has nothing more to do, to destroy it.
  DownloadFlow(WebKitDownload* download, GtkWindow* parent, DownloadBar& bar,
               std::function<void(DownloadFlow*)> ended);
  // Cancels a download that still runs and removes what it has written.
  ~DownloadFlow();
  DownloadFlow(const DownloadFlow&) = delete;
  DownloadFlow& operator=(const DownloadFlow&) = delete;

  // Whether the save dialog is open.
  bool choosing() const { return dialog_ != nullptr; }

 private:
  void choose(const std::string& suggested);
  void start_into(const std::string& destination);
  void fail(const std::string& reason);
  void end();
  void remove_part();
  static gboolean on_decide_destination(WebKitDownload*, gchar* suggested, gpointer self);
  static void on_dialog_response(GtkNativeDialog*, gint response, gpointer self);
  static void on_progress(GObject*, GParamSpec*, gpointer self);
  static void on_failed(WebKitDownload*, GError* error, gpointer self);
  static void on_finished(WebKitDownload*, gpointer self);

  WebKitDownload* download_;  // owned reference
  GtkWindow* parent_;
  DownloadBar& bar_;
  std::function<void(DownloadFlow*)> ended_;
  GtkFileChooserNative* dialog_ = nullptr;  // owned while open
  std::string name_;         // the file name shown to the user
  std::string destination_;  // the chosen path
  std::string part_;         // the file the engine writes, beside the destination
  std::int64_t started_us_ = 0;
  bool failed_ = false;
  bool done_ = false;
  unsigned end_source_ = 0;
};

}  // namespace keymoor::platform::gtk
