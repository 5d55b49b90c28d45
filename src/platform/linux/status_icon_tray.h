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
// one when asked to, after the event was reported.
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
  void hook_pointer_events();
  static gboolean on_button_press(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static void on_popup_menu(GtkStatusIcon*, unsigned button, unsigned time, gpointer self);
  static void on_embedded(GObject*, GParamSpec*, gpointer self);
  static gboolean on_enter(GtkWidget*, GdkEventCrossing* event, gpointer self);
  static gboolean on_leave(GtkWidget*, GdkEventCrossing* event, gpointer self);
  static gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer self);

  TrayDescription description_;
  GObject* icon_ = nullptr;      // the GtkStatusIcon
  GtkWidget* menu_ = nullptr;    // owned reference
  GtkWidget* docked_ = nullptr;  // the icon's widget in the notification area; weak
};

}  // namespace keymoor::platform::gtk
