#include "platform/linux/window/loading_line.h"

namespace keymoor::platform::gtk {
namespace {

constexpr guint kSweepMilliseconds = 80;
constexpr char kStyle[] =
    "progressbar trough, progressbar progress { min-height: 3px; border: none; }"
    "progressbar progress { background: #1f5239; }"
    "progressbar trough { background: transparent; }";

void remove_source(guint& source) {
  if (source != 0) g_source_remove(source);
  source = 0;
}

}  // namespace

LoadingLine::LoadingLine(WebKitWebView* view) : view_(view) {
  line_ = gtk_progress_bar_new();
  gtk_progress_bar_set_pulse_step(GTK_PROGRESS_BAR(line_), 0.08);
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(line_), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  gtk_widget_set_no_show_all(line_, TRUE);  // hidden until a load takes its time
  g_signal_connect(line_, "destroy", G_CALLBACK(on_destroyed), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "notify::estimated-load-progress", G_CALLBACK(on_progress), this);
}

LoadingLine::~LoadingLine() {
  remove_source(delay_);
  remove_source(sweep_);
  g_signal_handlers_disconnect_by_data(view_, this);
  if (line_ != nullptr) g_signal_handlers_disconnect_by_data(line_, this);
}

void LoadingLine::stop() {
  remove_source(delay_);
  remove_source(sweep_);
  if (line_ != nullptr) gtk_widget_hide(line_);
}

void LoadingLine::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<LoadingLine*>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      self->stop();
      self->committed_ = false;
      self->delay_ = g_timeout_add(kDelayMilliseconds, on_delay_over, self);
      break;
    case WEBKIT_LOAD_COMMITTED:
      self->committed_ = true;
      remove_source(self->sweep_);
      on_progress(nullptr, nullptr, self);
      break;
    case WEBKIT_LOAD_FINISHED:
      self->stop();
      break;
    default:
      break;
  }
}

void LoadingLine::on_progress(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<LoadingLine*>(data);
  if (self->line_ == nullptr || !self->committed_) return;
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(self->line_),
                                webkit_web_view_get_estimated_load_progress(self->view_));
}

gboolean LoadingLine::on_delay_over(gpointer data) {
  auto* self = static_cast<LoadingLine*>(data);
  self->delay_ = 0;
  if (self->line_ == nullptr || !webkit_web_view_is_loading(self->view_)) return G_SOURCE_REMOVE;
  if (!self->committed_) {
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(self->line_));
    self->sweep_ = g_timeout_add(kSweepMilliseconds, on_sweep, self);
  }
  gtk_widget_show(self->line_);
  return G_SOURCE_REMOVE;
}

gboolean LoadingLine::on_sweep(gpointer data) {
  auto* self = static_cast<LoadingLine*>(data);
  if (self->line_ == nullptr) {
    self->sweep_ = 0;
    return G_SOURCE_REMOVE;
  }
  gtk_progress_bar_pulse(GTK_PROGRESS_BAR(self->line_));
  return G_SOURCE_CONTINUE;
}

void LoadingLine::on_destroyed(GtkWidget*, gpointer data) {
  auto* self = static_cast<LoadingLine*>(data);
  self->line_ = nullptr;
}

}  // namespace keymoor::platform::gtk
