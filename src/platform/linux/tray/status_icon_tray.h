#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.h"

namespace keymoor::platform::gtk {

// A tray icon in an XEmbed notification area (GtkStatusIcon). Clicks become Click and
// DoubleClick events; the pointer entering, moving over and leaving the icon become Enter,
// Move and Leave once the icon is docked. The menu opens on the right button, and on the left
// one when asked to, after the event was reported; its role items act on the window that had
// the focus when it opened.
//
// What the tray settings that other desktops define mean here: the title becomes the status
// icon's title, which accessibility tools and some notification areas show. A temporary
// folder for icon files and drawing the icon as a template change nothing: the icon is handed
// to the notification area as pixels, never as a file, and drawn as given.
class StatusIconTray final : public TrayIcon {
 public:
  static Result<std::unique_ptr<StatusIconTray>> create(TrayDescription description);
  ~StatusIconTray() override;
  StatusIconTray(const StatusIconTray&) = delete;
  StatusIconTray& operator=(const StatusIconTray&) = delete;

  const std::string& id() const override { return description_.id; }
  Status set_icon(std::optional<ImageView> icon) override;
  Status set_tooltip(std::optional<std::string_view> tooltip) override;
  Status set_title(std::optional<std::string_view> title) override;
  Status set_menu(std::optional<MenuDescription> menu) override;
  Status set_visible(bool visible) override;
  Status set_menu_on_left_click(bool on_left) override;

 private:
  explicit StatusIconTray(TrayDescription description);
  void report(TrayEvent::Kind kind, MouseButton button, ButtonState state, double x_root,
              double y_root);
  void open_menu(unsigned button, std::uint32_t time);
  void drop_menu();
  void hook_pointer_events();
  void follow_pointer();
  static gboolean on_button_press(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static void on_popup_menu(GtkStatusIcon*, unsigned button, unsigned time, gpointer self);
  static gboolean on_menu_release(GtkWidget*, GdkEventButton* event, gpointer self);
  static void on_embedded(GObject*, GParamSpec*, gpointer self);
  static gboolean on_enter(GtkWidget*, GdkEventCrossing* event, gpointer self);
  static gboolean on_leave(GtkWidget*, GdkEventCrossing* event, gpointer self);
  static gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer self);

  TrayDescription description_;
  GObject* icon_ = nullptr;      // the GtkStatusIcon
  GtkWidget* menu_ = nullptr;    // owned reference
  GtkWidget* docked_ = nullptr;  // the icon's widget in the notification area; weak
  // The button whose press opened the menu: the menu's grab takes its release.
  unsigned menu_button_ = 0;
  bool pointer_inside_ = false;
  GdkPoint last_pointer_{};  // as last reported by Enter or Move
};

}  // namespace keymoor::platform::gtk
