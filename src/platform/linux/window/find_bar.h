#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>

namespace keymoor::platform::gtk {

// Find in page: a search bar (an entry, previous and next buttons, the number of matches and a
// close button) driven by the web view's find controller. The window packs widget() above the
// view; while closed the bar is hidden, so it takes no room and the view keeps the whole area.
//
// Enter and F3 go to the next match, Shift+Enter and Shift+F3 to the previous one (the window
// passes F3 on); Escape or the close button close the bar and give the focus back to the view.
// The search ignores case and wraps around, as a browser's does.
//
// The widgets belong to the window; this object may outlive them and then does nothing.
class FindBar {
 public:
  explicit FindBar(WebKitWebView* view);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  GtkWidget* widget() const { return bar_; }

  // Shows the bar and puts the focus into its entry with the text selected, so that typing
  // replaces it; the matches of a text already there are highlighted again.
  void open();
  enum class Direction : std::uint8_t { Next, Previous };
  // Moves to the next or previous match; on a closed bar, opens it first.
  void step(Direction direction);

 private:
  bool is_open() const;
  void search();
  void show_count(guint matches);
  void close_finished();

  static void on_search_changed(GtkSearchEntry*, gpointer self);
  static void on_activate(GtkEntry*, gpointer self);
  static gboolean on_entry_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static void on_next(GtkWidget*, gpointer self);
  static void on_previous(GtkWidget*, gpointer self);
  static void on_mode_changed(GObject*, GParamSpec*, gpointer self);
  static void on_counted(WebKitFindController*, guint matches, gpointer self);
  static void on_not_found(WebKitFindController*, gpointer self);
  static void on_destroyed(GtkWidget*, gpointer self);

  WebKitWebView* view_;
  WebKitFindController* controller_;  // owned reference
  GtkWidget* bar_ = nullptr;          // the GtkSearchBar; null once destroyed
  GtkWidget* entry_ = nullptr;
  GtkWidget* count_ = nullptr;
};

}  // namespace keymoor::platform::gtk
