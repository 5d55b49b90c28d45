/*
 * Carries one WebKit download through its signals: the request for a destination opens a save
 * dialog, the chosen path yields a temporary part file, and the finish renames that part over the
 * destination. A failure is recorded in a flag when it happens, but cleanup waits for the finished
 * signal, which WebKit sends after a failure too. Each finish then schedules the owner's callback
 * from the main loop. The part's path doubles as state: it is empty before a part exists and after
 * it has been renamed or removed.
 */
#include "platform/linux/window/download_flow.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/linux/system/folders.h"
#include "support/download_name.h"

namespace keymoor::platform::gtk {
namespace {

// A download that has run this long shows its progress.
constexpr std::int64_t kQuietUs = 500'000;

}  // namespace

// The flow's own reference keeps the download alive until the destructor. The bar is only borrowed
// and must outlive any signal that reports to it.
DownloadFlow::DownloadFlow(WebKitDownload* download, GtkWindow* parent, DownloadBar& bar,
                           std::function<void(DownloadFlow*)> ended)
    : download_(WEBKIT_DOWNLOAD(g_object_ref(download))),
      parent_(parent),
      bar_(bar),
      ended_(std::move(ended)) {
  started_us_ = g_get_monotonic_time();
  g_signal_connect(download_, "decide-destination", G_CALLBACK(on_decide_destination), this);
  g_signal_connect(download_, "notify::estimated-progress", G_CALLBACK(on_progress), this);
  g_signal_connect(download_, "failed", G_CALLBACK(on_failed), this);
  g_signal_connect(download_, "finished", G_CALLBACK(on_finished), this);
}

// Handlers are disconnected before the cancel, so the signals it raises cannot call back into a
// flow being destroyed. The part goes after the cancel, and the reference last because the steps
// before it use the download.
DownloadFlow::~DownloadFlow() {
  if (end_source_ != 0) g_source_remove(end_source_);
  g_signal_handlers_disconnect_by_data(download_, this);
  if (!done_) webkit_download_cancel(download_);
  if (dialog_ != nullptr) {
    g_signal_handlers_disconnect_by_data(dialog_, this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog_));
    g_object_unref(dialog_);
  }
  if (!done_) remove_part();
  g_object_unref(download_);
}

gboolean DownloadFlow::on_decide_destination(WebKitDownload*, gchar* suggested, gpointer data) {
  static_cast<DownloadFlow*>(data)->choose(suggested != nullptr ? suggested : "");
  return TRUE;  // the destination comes later, from the dialog
}

void DownloadFlow::choose(const std::string& suggested) {
  // Provisional: start_into() replaces it with the name the user settles on in the dialog.
  name_ = support::safe_download_name(suggested);
  dialog_ = gtk_file_chooser_native_new("Save", parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save",
                                        "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog_);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, save_folder().c_str());
  gtk_file_chooser_set_current_name(chooser, name_.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog_), TRUE);
  g_signal_connect(dialog_, "response", G_CALLBACK(on_dialog_response), this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_));
}

void DownloadFlow::on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* self = static_cast<DownloadFlow*>(data);
  std::string chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = path;
      g_free(path);
    }
  }
  // The path is copied out by now, so the dialog can go. Clearing the pointer makes choosing()
  // false and keeps the destructor from destroying the dialog a second time.
  g_signal_handlers_disconnect_by_data(dialog, self);
  gtk_native_dialog_destroy(dialog);
  g_object_unref(self->dialog_);
  self->dialog_ = nullptr;
  if (chosen.empty()) {
    // Cancelled: nothing was written, nothing is said.
    webkit_download_cancel(self->download_);
    return;
  }
  self->start_into(chosen);
}

void DownloadFlow::start_into(const std::string& destination) {
  destination_ = destination;
  gchar* base = g_path_get_basename(destination.c_str());
  name_ = base;
  g_free(base);
  gchar* folder = g_path_get_dirname(destination.c_str());
  // The same folder keeps the later rename within one directory, so it replaces the destination in
  // one step instead of copying. For report.pdf the pattern is .report.pdf.XXXXXX.part, where the
  // X's become random characters.
  gchar* pattern = g_strdup_printf("%s/.%s.XXXXXX.part", folder, name_.c_str());
  g_free(folder);
  const int fd = g_mkstemp_full(pattern, O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Saved at once, because the calls that follow may change errno.
    const int code = errno;
    g_free(pattern);
    fail(g_strerror(code));
    webkit_download_cancel(download_);
    return;
  }
  // Only the file's existence is needed, to reserve the name; the engine opens it by URI.
  close(fd);
  part_ = pattern;
  g_free(pattern);
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(part_.c_str(), nullptr, &error);
  if (uri == nullptr) {
    fail(error->message);
    g_error_free(error);
    webkit_download_cancel(download_);
    return;
  }
  // The part is ours, empty and named by nobody else.
  webkit_download_set_allow_overwrite(download_, TRUE);
  // This releases the download, which has been waiting since on_decide_destination() returned
  // TRUE. Overwriting has to be allowed beforehand because the part already exists.
  webkit_download_set_destination(download_, uri);
  g_free(uri);
}

void DownloadFlow::on_progress(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<DownloadFlow*>(data);
  // No part means the dialog is still open or the file is already in place; a late update must not
  // replace the outcome in the bar.
  if (self->part_.empty() || self->failed_) return;
  if (g_get_monotonic_time() - self->started_us_ < kQuietUs) return;
  self->bar_.progress(self->name_, webkit_download_get_estimated_progress(self->download_));
}

void DownloadFlow::on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto* self = static_cast<DownloadFlow*>(data);
  // Set for a cancellation as well, so that on_finished() discards the part instead of renaming an
  // incomplete file into place.
  self->failed_ = true;
  // A cancelled download was the user's choice, or the program's: nothing to say.
  if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    self->fail(error->message);
  }
}

void DownloadFlow::on_finished(WebKitDownload*, gpointer data) {
  auto* self = static_cast<DownloadFlow*>(data);
  // From here the destructor neither cancels the download nor removes a part, so each branch below
  // has to settle the part itself.
  self->done_ = true;
  if (self->failed_) {
    self->remove_part();
  } else if (g_rename(self->part_.c_str(), self->destination_.c_str()) != 0) {
    const int code = errno;
    self->remove_part();
    self->fail(g_strerror(code));
  } else {
    self->part_.clear();
    gchar* folder = g_path_get_dirname(self->destination_.c_str());
    self->bar_.saved(self->name_, folder);
    g_free(folder);
  }
  self->end();
}

void DownloadFlow::fail(const std::string& reason) {
  failed_ = true;
  // The name is still empty if the download fails before it asks for a destination.
  bar_.failed(name_.empty() ? std::string("the download") : name_, reason);
}

void DownloadFlow::remove_part() {
  if (part_.empty()) return;
  (void)g_unlink(part_.c_str());  // the engine may have taken it away already
  part_.clear();
}

void DownloadFlow::end() {
  // A second call while the callback is pending adds nothing. The idle step is needed because the
  // owner destroys the flow, which must not happen while one of its signal handlers is still
  // running.
  if (end_source_ != 0 || !ended_) return;
  end_source_ = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* self = static_cast<DownloadFlow*>(data);
        // Cleared before the callback, so the destructor does not remove the source now being
        // dispatched. Nothing may touch the flow after the callback returns.
        self->end_source_ = 0;
        self->ended_(self);  // destroys this flow
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace keymoor::platform::gtk
