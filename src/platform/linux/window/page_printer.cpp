#include "platform/linux/window/page_printer.h"

#include <gtk/gtkunixprint.h>

#include "platform/linux/system/folders.h"

namespace keymoor::platform::gtk {
namespace {

// What the engine can do with a page; the dialog offers no other choices.
constexpr auto capabilities = static_cast<GtkPrintCapabilities>(
    GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
    GTK_PRINT_CAPABILITY_REVERSE | GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_NUMBER_UP |
    GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT | GTK_PRINT_CAPABILITY_GENERATE_PDF |
    GTK_PRINT_CAPABILITY_GENERATE_PS);

void release_operation(WebKitPrintOperation* operation, gpointer) { g_object_unref(operation); }

}  // namespace

PagePrinter::~PagePrinter() {
  if (dialog_ != nullptr) gtk_widget_destroy(dialog_);  // clears dialog_ through its handler
  if (settings_ != nullptr) g_object_unref(settings_);
  if (page_setup_ != nullptr) g_object_unref(page_setup_);
}

void PagePrinter::open(GtkWindow* parent, WebKitWebView* view) {
  if (dialog_ != nullptr) {
    gtk_window_present(GTK_WINDOW(dialog_));
    return;
  }
  view_ = view;
  dialog_ = gtk_print_unix_dialog_new("Print", parent);
  GtkPrintUnixDialog* print = GTK_PRINT_UNIX_DIALOG(dialog_);
  gtk_print_unix_dialog_set_manual_capabilities(print, capabilities);
  gtk_print_unix_dialog_set_embed_page_setup(print, TRUE);
  if (settings_ == nullptr) {
    // Printing to a file would otherwise write into the program's working folder.
    settings_ = gtk_print_settings_new();
    gtk_print_settings_set(settings_, GTK_PRINT_SETTINGS_OUTPUT_DIR, save_folder().c_str());
  }
  gtk_print_unix_dialog_set_settings(print, settings_);
  if (page_setup_ != nullptr) gtk_print_unix_dialog_set_page_setup(print, page_setup_);
  gtk_window_set_modal(GTK_WINDOW(dialog_), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog_), TRUE);
  g_signal_connect(dialog_, "response", G_CALLBACK(on_response), this);
  g_signal_connect(dialog_, "destroy", G_CALLBACK(on_dialog_destroyed), this);
  gtk_window_present(GTK_WINDOW(dialog_));
}

void PagePrinter::on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* self = static_cast<PagePrinter*>(data);
  if (response == GTK_RESPONSE_OK) {
    GtkPrintUnixDialog* print = GTK_PRINT_UNIX_DIALOG(dialog);
    // The settings name the chosen printer; the engine finds it by that name.
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(print);
    GtkPageSetup* page_setup = GTK_PAGE_SETUP(g_object_ref(gtk_print_unix_dialog_get_page_setup(print)));
    if (self->settings_ != nullptr) g_object_unref(self->settings_);
    if (self->page_setup_ != nullptr) g_object_unref(self->page_setup_);
    self->settings_ = settings;
    self->page_setup_ = page_setup;

    WebKitPrintOperation* operation = webkit_print_operation_new(self->view_);
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_set_page_setup(operation, page_setup);
    // The engine prints in the background and reports the end, a failure included, last.
    g_signal_connect(operation, "finished", G_CALLBACK(release_operation), nullptr);
    webkit_print_operation_print(operation);
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void PagePrinter::on_dialog_destroyed(GtkWidget*, gpointer data) {
  auto* self = static_cast<PagePrinter*>(data);
  self->dialog_ = nullptr;
  self->view_ = nullptr;
}

}  // namespace keymoor::platform::gtk
