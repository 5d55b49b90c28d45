#include "platform/linux/window/find_bar.h"

#include <string>

namespace keymoor::platform::gtk {
namespace {

constexpr guint find_options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
// Beyond this the engine stops counting; the bar then says "More than 1000 matches".
constexpr guint max_matches = 1000;

GtkWidget* icon_button(const char* icon, const char* tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_tooltip_text(button, tooltip);
  // A click leaves the focus in the entry, where Enter and typing go on working.
  gtk_widget_set_focus_on_click(button, FALSE);
  return button;
}

bool is_enter(guint keyval) {
  return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
}

}  // namespace

FindBar::FindBar(WebKitWebView* view)
    : view_(view),
      controller_(WEBKIT_FIND_CONTROLLER(g_object_ref(webkit_web_view_get_find_controller(view)))) {
  entry_ = gtk_search_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 28);
  GtkWidget* previous = icon_button("go-up-symbolic", "Previous match");
  GtkWidget* next = icon_button("go-down-symbolic", "Next match");
  count_ = gtk_label_new("");
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(row), entry_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), previous, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), next, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), count_, FALSE, FALSE, 6);

  bar_ = gtk_search_bar_new();
  gtk_container_add(GTK_CONTAINER(bar_), row);
  gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar_), GTK_ENTRY(entry_));  // Escape closes
  gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(bar_), TRUE);
  // No sliding in and out: while the bar slides in its entry is not yet realised and drops the
  // keys typed right after Ctrl+F; and a closed bar gives its room back at once.
  if (GtkWidget* revealer = gtk_bin_get_child(GTK_BIN(bar_)); GTK_IS_REVEALER(revealer)) {
    gtk_revealer_set_transition_type(GTK_REVEALER(revealer), GTK_REVEALER_TRANSITION_TYPE_NONE);
  }
  // Hidden, and kept hidden when the window shows all its widgets, until the bar is opened.
  gtk_widget_show_all(bar_);
  gtk_widget_hide(bar_);
  gtk_widget_set_no_show_all(bar_, TRUE);

  g_signal_connect(entry_, "search-changed", G_CALLBACK(on_search_changed), this);
  g_signal_connect(entry_, "activate", G_CALLBACK(on_activate), this);
  g_signal_connect(entry_, "key-press-event", G_CALLBACK(on_entry_key), this);
  g_signal_connect(entry_, "next-match", G_CALLBACK(on_next), this);
  g_signal_connect(entry_, "previous-match", G_CALLBACK(on_previous), this);
  g_signal_connect(next, "clicked", G_CALLBACK(on_next), this);
  g_signal_connect(previous, "clicked", G_CALLBACK(on_previous), this);
  g_signal_connect(bar_, "notify::search-mode-enabled", G_CALLBACK(on_mode_changed), this);
  g_signal_connect(bar_, "destroy", G_CALLBACK(on_destroyed), this);
  g_signal_connect(controller_, "counted-matches", G_CALLBACK(on_counted), this);
  g_signal_connect(controller_, "failed-to-find-text", G_CALLBACK(on_not_found), this);
}

FindBar::~FindBar() {
  if (bar_ != nullptr) gtk_widget_destroy(bar_);  // its handlers point here
  g_signal_handlers_disconnect_by_data(controller_, this);
  g_object_unref(controller_);
}

bool FindBar::is_open() const {
  return bar_ != nullptr && gtk_widget_get_visible(bar_) &&
         gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar_));
}

void FindBar::open() {
  if (bar_ == nullptr) return;
  const bool was_open = is_open();
  gtk_widget_show(bar_);
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_), TRUE);
  gtk_widget_grab_focus(entry_);  // selects the text
  if (!was_open) search();
}

void FindBar::step(Direction direction) {
  if (bar_ == nullptr) return;
  if (!is_open()) {
    open();  // the search starts afresh, at the first match
    return;
  }
  const std::string text = gtk_entry_get_text(GTK_ENTRY(entry_));
  if (text.empty()) return;
  // The entry reports changes after a short pause; a key pressed within it steps through the
  // text the user sees, not the one searched before.
  const char* searched = webkit_find_controller_get_search_text(controller_);
  if (searched == nullptr || text != searched) {
    search();
    return;
  }
  if (direction == Direction::Next) {
    webkit_find_controller_search_next(controller_);
  } else {
    webkit_find_controller_search_previous(controller_);
  }
}

void FindBar::search() {
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  if (*text == '\0') {
    webkit_find_controller_search_finish(controller_);
    gtk_label_set_text(GTK_LABEL(count_), "");
    gtk_style_context_remove_class(gtk_widget_get_style_context(entry_), GTK_STYLE_CLASS_ERROR);
    return;
  }
  webkit_find_controller_search(controller_, text, find_options, max_matches);
  // The search's own report counts only the first time; the count comes on its own.
  webkit_find_controller_count_matches(controller_, text, find_options, max_matches);
}

void FindBar::show_count(guint matches) {
  if (bar_ == nullptr) return;
  std::string text;
  if (matches == 0) {
    text = "No matches";
  } else if (matches == 1) {
    text = "1 match";
  } else if (matches > max_matches) {  // the engine reports G_MAXUINT
    text = "More than " + std::to_string(max_matches) + " matches";
  } else {
    text = std::to_string(matches) + " matches";
  }
  gtk_label_set_text(GTK_LABEL(count_), text.c_str());
  GtkStyleContext* style = gtk_widget_get_style_context(entry_);
  if (matches == 0) {
    gtk_style_context_add_class(style, GTK_STYLE_CLASS_ERROR);
  } else {
    gtk_style_context_remove_class(style, GTK_STYLE_CLASS_ERROR);
  }
}

void FindBar::close_finished() {
  // Hidden rather than only folded away, so that the view has the bar's room back at once.
  gtk_widget_hide(bar_);
  webkit_find_controller_search_finish(controller_);
  gtk_label_set_text(GTK_LABEL(count_), "");
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void FindBar::on_search_changed(GtkSearchEntry*, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  if (bar->is_open()) bar->search();
}

void FindBar::on_activate(GtkEntry*, gpointer self) {
  static_cast<FindBar*>(self)->step(Direction::Next);
}

gboolean FindBar::on_entry_key(GtkWidget*, GdkEventKey* event, gpointer self) {
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (!is_enter(event->keyval) || modifiers != GDK_SHIFT_MASK) return FALSE;
  static_cast<FindBar*>(self)->step(Direction::Previous);
  return TRUE;
}

void FindBar::on_next(GtkWidget*, gpointer self) { static_cast<FindBar*>(self)->step(Direction::Next); }

void FindBar::on_previous(GtkWidget*, gpointer self) {
  static_cast<FindBar*>(self)->step(Direction::Previous);
}

void FindBar::on_mode_changed(GObject*, GParamSpec*, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  if (bar->bar_ != nullptr && gtk_widget_get_visible(bar->bar_) &&
      !gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar->bar_))) {
    bar->close_finished();
  }
}

void FindBar::on_counted(WebKitFindController*, guint matches, gpointer self) {
  static_cast<FindBar*>(self)->show_count(matches);
}

void FindBar::on_not_found(WebKitFindController*, gpointer self) {
  static_cast<FindBar*>(self)->show_count(0);
}

void FindBar::on_destroyed(GtkWidget*, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  g_signal_handlers_disconnect_by_data(bar->controller_, bar);
  bar->bar_ = nullptr;
  bar->entry_ = nullptr;
  bar->count_ = nullptr;
}

}  // namespace keymoor::platform::gtk
