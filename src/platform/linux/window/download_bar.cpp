/*
 * Shows one line of text about a download in a GTK info bar, hidden until the first message.
 * Progress, success and failure all go through say(), which replaces the text, the look and the
 * hide timer together, so the latest message wins. A user response or the timer ends in hide().
 * Once GTK destroys the bar, the widget pointers are null and later calls change nothing on
 * screen.
 */
#include "platform/linux/window/download_bar.h"

#include <cmath>
#include <utility>

namespace keymoor::platform::gtk {
namespace {

// Positive, so it cannot collide with GTK's own response ids, such as the close button's, which
// are negative.
constexpr gint kShowFolder = 1;
constexpr guint kLastingSeconds = 10;

}  // namespace

DownloadBar::DownloadBar(std::function<void(const std::string& folder)> show_folder)
    : show_folder_(std::move(show_folder)) {
  bar_ = gtk_info_bar_new();
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar_), TRUE);
  label_ = gtk_label_new("");
  gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_MIDDLE);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), label_);
  folder_button_ = gtk_info_bar_add_button(GTK_INFO_BAR(bar_), "Show in folder", kShowFolder);
  g_signal_connect(bar_, "response", G_CALLBACK(on_response), this);
  g_signal_connect(bar_, "destroy", G_CALLBACK(on_destroyed), this);
  gtk_widget_show(label_);
  // The window's show-all now skips the bar and its children, which is why the label is shown on
  // its own above.
  gtk_widget_set_no_show_all(bar_, TRUE);  // hidden until there is something to say
}

DownloadBar::~DownloadBar() {
  // The timer and the signal handlers hold a raw pointer to this object, so both must go before it
  // does.
  if (timeout_ != 0) g_source_remove(timeout_);
  if (bar_ != nullptr) g_signal_handlers_disconnect_by_data(bar_, this);
}

void DownloadBar::progress(const std::string& name, double fraction) {
  // Clamped before rounding: 0.426 gives 43, and 1.2 gives 100.
  const long percent = std::lround(std::fmax(0.0, std::fmin(fraction, 1.0)) * 100);
  say("Saving " + name + "\u2026 " + std::to_string(percent) + " %", Word::Running);
}

void DownloadBar::saved(const std::string& name, const std::string& folder) {
  folder_ = folder;
  say("Saved " + name, Word::Saved);
}

void DownloadBar::failed(const std::string& name, const std::string& reason) {
  say("Could not save " + name + ": " + reason, Word::Failed);
}

void DownloadBar::say(const std::string& text, Word word) {
  if (bar_ == nullptr) return;
  if (timeout_ != 0) g_source_remove(timeout_);
  // The previous message's timer is already gone, so it cannot hide this one early. A running
  // download gets no timer, since its text must stay until an outcome replaces it.
  timeout_ = word != Word::Running ? g_timeout_add_seconds(kLastingSeconds, on_timeout, this) : 0;
  gtk_label_set_text(GTK_LABEL(label_), text.c_str());
  gtk_widget_set_visible(folder_button_, word == Word::Saved);
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_),
                                word == Word::Failed ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO);
  gtk_widget_show(bar_);
}

void DownloadBar::hide() {
  if (timeout_ != 0) g_source_remove(timeout_);
  timeout_ = 0;
  if (bar_ != nullptr) gtk_widget_hide(bar_);
}

void DownloadBar::on_response(GtkInfoBar*, gint response, gpointer data) {
  auto* self = static_cast<DownloadBar*>(data);
  if (response == kShowFolder && self->show_folder_) self->show_folder_(self->folder_);
  self->hide();
}

gboolean DownloadBar::on_timeout(gpointer data) {
  auto* self = static_cast<DownloadBar*>(data);
  // The return value retires this source, so its id is forgotten first and hide() does not remove
  // it as well.
  self->timeout_ = 0;
  self->hide();
  return G_SOURCE_REMOVE;
}

void DownloadBar::on_destroyed(GtkWidget*, gpointer data) {
  auto* self = static_cast<DownloadBar*>(data);
  self->bar_ = nullptr;
  self->label_ = nullptr;
  self->folder_button_ = nullptr;
}

}  // namespace keymoor::platform::gtk
