#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace keymoor::platform::gtk {

// Prints a web view's page through the system print dialog. The dialog is modal to the window
// but runs in the program's own loop rather than a nested one, so the page, the tray and the
// exit sequence go on while it is open; it goes away with the window. The choices made in it
// (printer, paper, copies) are offered again the next time.
class PagePrinter {
 public:
  PagePrinter() = default;
  ~PagePrinter();
  PagePrinter(const PagePrinter&) = delete;
  PagePrinter& operator=(const PagePrinter&) = delete;

  // Shows the dialog for `view`'s page, or brings forward the one already open.
  void open(GtkWindow* parent, WebKitWebView* view);

 private:
  static void on_response(GtkDialog* dialog, gint response, gpointer self);
  static void on_dialog_destroyed(GtkWidget*, gpointer self);

  GtkWidget* dialog_ = nullptr;       // while open; owned by GTK as a top-level
  WebKitWebView* view_ = nullptr;     // the page the open dialog prints; it outlives the dialog
  GtkPrintSettings* settings_ = nullptr;  // owned; the last choices, or none yet
  GtkPageSetup* page_setup_ = nullptr;    // owned; likewise
};

}  // namespace keymoor::platform::gtk
