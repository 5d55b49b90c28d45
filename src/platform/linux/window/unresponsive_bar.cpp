#include "platform/linux/window/unresponsive_bar.h"

#include <utility>

namespace keymoor::platform::gtk {
namespace {

constexpr gint kReload = 1;
constexpr gint kWait = 2;

}  // namespace

UnresponsiveBar::UnresponsiveBar(WebKitWebView* view, std::function<void()> reload)
    : view_(view), reload_(std::move(reload)) {
  bar_ = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), GTK_MESSAGE_WARNING);
  GtkWidget* label = gtk_label_new("Keymoor is not responding");
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), label);
  gtk_info_bar_add_button(GTK_INFO_BAR(bar_), "Reload", kReload);
  gtk_info_bar_add_button(GTK_INFO_BAR(bar_), "Wait", kWait);
  g_signal_connect(bar_, "response", G_CALLBACK(on_response), this);
  g_signal_connect(bar_, "destroy", G_CALLBACK(on_destroyed), this);
  gtk_widget_show(label);
  gtk_widget_set_no_show_all(bar_, TRUE);  // hidden until the page stops answering
  g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed),
                   this);
}

UnresponsiveBar::~UnresponsiveBar() {
  if (patience_ != 0) g_source_remove(patience_);
  g_signal_handlers_disconnect_by_data(view_, this);
  if (bar_ != nullptr) g_signal_handlers_disconnect_by_data(bar_, this);
}

void UnresponsiveBar::wait_again() {
  if (patience_ != 0) g_source_remove(patience_);
  patience_ = g_timeout_add_seconds(kPatienceSeconds, on_patience_spent, this);
}

void UnresponsiveBar::hide() {
  if (patience_ != 0) g_source_remove(patience_);
  patience_ = 0;
  if (bar_ != nullptr) gtk_widget_hide(bar_);
}

void UnresponsiveBar::on_responsive_changed(GObject* view, GParamSpec*, gpointer data) {
  auto* self = static_cast<UnresponsiveBar*>(data);
  if (webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(view))) {
    self->hide();
  } else if (self->patience_ == 0) {
    self->wait_again();
  }
}

gboolean UnresponsiveBar::on_patience_spent(gpointer data) {
  auto* self = static_cast<UnresponsiveBar*>(data);
  self->patience_ = 0;
  if (self->bar_ != nullptr && !webkit_web_view_get_is_web_process_responsive(self->view_)) {
    gtk_widget_show(self->bar_);
  }
  return G_SOURCE_REMOVE;
}

void UnresponsiveBar::on_response(GtkInfoBar*, gint response, gpointer data) {
  auto* self = static_cast<UnresponsiveBar*>(data);
  self->hide();
  if (response == kReload) {
    if (self->reload_) self->reload_();
  } else if (response == kWait) {
    self->wait_again();  // shown again if the page still does not answer by then
  }
}

void UnresponsiveBar::on_destroyed(GtkWidget*, gpointer data) {
  static_cast<UnresponsiveBar*>(data)->bar_ = nullptr;
}

}  // namespace keymoor::platform::gtk
