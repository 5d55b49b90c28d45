#include "platform/linux/status_icon_tray.h"

#include <algorithm>
#include <utility>

#include "platform/linux/menus.h"
#include "platform/linux/pixbuf.h"
#include "platform/linux/x11_glue.h"

// GtkStatusIcon is deprecated in GTK 3 but is the only XEmbed tray icon it offers, and the
// only kind that reports clicks, double clicks and the pointer to the application.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace keymoor::platform::gtk {
namespace {

GtkStatusIcon* status(GObject* icon) { return GTK_STATUS_ICON(icon); }

int screen_scale() { return std::max(1, gdk_window_get_scale_factor(gdk_get_default_root_window())); }

std::optional<MouseButton> button_of(unsigned button) {
  switch (button) {
    case 1: return MouseButton::Left;
    case 2: return MouseButton::Middle;
    case 3: return MouseButton::Right;
    default: return std::nullopt;
  }
}

// Grabs (a pressed button, an open menu) and the icon's own child windows produce crossings
// that are not the pointer arriving or going.
bool is_real_crossing(const GdkEventCrossing& event) {
  return event.mode == GDK_CROSSING_NORMAL && event.detail != GDK_NOTIFY_INFERIOR;
}

}  // namespace

Result<std::unique_ptr<StatusIconTray>> StatusIconTray::create(TrayDescription description) {
  std::unique_ptr<StatusIconTray> tray(new StatusIconTray(std::move(description)));
  GtkStatusIcon* icon = status(tray->icon_);
  if (tray->description_.icon) {
    if (GdkPixbuf* pixbuf = pixbuf_from_image(*tray->description_.icon)) {
      gtk_status_icon_set_from_pixbuf(icon, pixbuf);
      g_object_unref(pixbuf);
    }
  }
  tray->description_.icon.reset();  // the view's pixels belong to the caller
  if (tray->description_.tooltip) {
    gtk_status_icon_set_tooltip_text(icon, tray->description_.tooltip->c_str());
  }
  if (tray->description_.title) gtk_status_icon_set_title(icon, tray->description_.title->c_str());
  if (tray->description_.menu) {
    if (Status set = tray->set_menu(std::move(tray->description_.menu)); !set) {
      return std::unexpected(set.error());
    }
  }
  g_signal_connect(icon, "button-press-event", G_CALLBACK(on_button_press), tray.get());
  g_signal_connect(icon, "button-release-event", G_CALLBACK(on_button_release), tray.get());
  g_signal_connect(icon, "popup-menu", G_CALLBACK(on_popup_menu), tray.get());
  g_signal_connect(icon, "notify::embedded", G_CALLBACK(on_embedded), tray.get());
  gtk_status_icon_set_visible(icon, TRUE);
  tray->hook_pointer_events();
  return tray;
}

StatusIconTray::StatusIconTray(TrayDescription description)
    : description_(std::move(description)), icon_(G_OBJECT(gtk_status_icon_new())) {}

StatusIconTray::~StatusIconTray() {
  if (docked_ != nullptr) {
    g_signal_handlers_disconnect_by_data(docked_, this);
    g_object_remove_weak_pointer(G_OBJECT(docked_), reinterpret_cast<gpointer*>(&docked_));
  }
  g_signal_handlers_disconnect_by_data(icon_, this);
  gtk_status_icon_set_visible(status(icon_), FALSE);
  g_object_unref(icon_);  // removes the icon from the notification area
  if (menu_ != nullptr) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
}

Status StatusIconTray::set_icon(std::optional<ImageView> icon) {
  if (!icon) {
    gtk_status_icon_set_from_pixbuf(status(icon_), nullptr);
    return {};
  }
  GdkPixbuf* pixbuf = pixbuf_from_image(*icon);
  if (pixbuf == nullptr) return fail("the pixels do not form an image");
  gtk_status_icon_set_from_pixbuf(status(icon_), pixbuf);  // scaled to the tray's size
  g_object_unref(pixbuf);
  return {};
}

Status StatusIconTray::set_tooltip(std::optional<std::string_view> tooltip) {
  if (!tooltip) {
    gtk_status_icon_set_has_tooltip(status(icon_), FALSE);
    return {};
  }
  const std::string text(*tooltip);
  gtk_status_icon_set_tooltip_text(status(icon_), text.c_str());
  return {};
}

Status StatusIconTray::set_title(std::optional<std::string_view> title) {
  const std::string text(title.value_or(""));
  gtk_status_icon_set_title(status(icon_), text.c_str());
  return {};
}

Status StatusIconTray::set_menu(std::optional<MenuDescription> menu) {
  if (menu_ != nullptr) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
    menu_ = nullptr;
  }
  if (!menu) return {};
  // The menu never outlives this tray, so its items may reach the handler through it.
  menu_ = build_menu(*menu, [this](std::string_view item_id) {
    if (description_.on_menu) description_.on_menu(item_id);
  });
  return {};
}

Status StatusIconTray::set_visible(bool visible) {
  gtk_status_icon_set_visible(status(icon_), visible);
  return {};
}

Status StatusIconTray::set_menu_on_left_click(bool on_left) {
  description_.menu_on_left_click = on_left;
  return {};
}

void StatusIconTray::report(TrayEvent::Kind kind, MouseButton button, ButtonState state,
                            double x_root, double y_root) {
  if (!description_.on_event) return;
  const int scale = screen_scale();
  TrayEvent event;
  event.kind = kind;
  event.button = button;
  event.state = state;
  event.id = description_.id;
  event.pointer = {static_cast<std::int32_t>(x_root * scale), static_cast<std::int32_t>(y_root * scale)};
  GdkRectangle area{};
  if (gtk_status_icon_get_geometry(status(icon_), nullptr, &area, nullptr)) {
    event.icon_rect = {{area.x * scale, area.y * scale},
                       {static_cast<std::uint32_t>(std::max(0, area.width * scale)),
                        static_cast<std::uint32_t>(std::max(0, area.height * scale))}};
  }
  description_.on_event(event);
}

void StatusIconTray::open_menu(unsigned button, std::uint32_t time) {
  if (menu_ == nullptr) return;
  gtk_menu_popup(GTK_MENU(menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon_, button, time);
}

gboolean StatusIconTray::on_button_press(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<StatusIconTray*>(data);
  const std::optional<MouseButton> button = button_of(event->button);
  if (!button) return FALSE;
  if (event->type == GDK_2BUTTON_PRESS) {
    // The toolkit's "activate" fires on both presses of a double click; this does not.
    self->report(TrayEvent::Kind::DoubleClick, *button, ButtonState::Down, event->x_root, event->y_root);
    return TRUE;
  }
  if (event->type != GDK_BUTTON_PRESS) return TRUE;
  self->report(TrayEvent::Kind::Click, *button, ButtonState::Down, event->x_root, event->y_root);
  if (*button == MouseButton::Right || (*button == MouseButton::Left && self->description_.menu_on_left_click)) {
    self->open_menu(event->button, event->time);
  }
  return TRUE;  // the toolkit's own activate and popup-menu stay quiet
}

gboolean StatusIconTray::on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<StatusIconTray*>(data);
  if (const std::optional<MouseButton> button = button_of(event->button)) {
    self->report(TrayEvent::Kind::Click, *button, ButtonState::Up, event->x_root, event->y_root);
  }
  return TRUE;
}

void StatusIconTray::on_popup_menu(GtkStatusIcon*, unsigned button, unsigned time, gpointer data) {
  static_cast<StatusIconTray*>(data)->open_menu(button, time);  // keyboard: Shift+F10, Menu
}

void StatusIconTray::on_embedded(GObject*, GParamSpec*, gpointer data) {
  static_cast<StatusIconTray*>(data)->hook_pointer_events();
}

void StatusIconTray::hook_pointer_events() {
  // GtkStatusIcon reports no crossing or motion; its widget in the notification area does.
  if (docked_ != nullptr) return;
  GtkWidget* widget = x11_widget_for_window(gdk_display_get_default(),
                                            gtk_status_icon_get_x11_window_id(status(icon_)));
  if (widget == nullptr) return;
  docked_ = widget;
  g_object_add_weak_pointer(G_OBJECT(docked_), reinterpret_cast<gpointer*>(&docked_));
  gtk_widget_add_events(docked_, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_POINTER_MOTION_MASK);
  g_signal_connect(docked_, "enter-notify-event", G_CALLBACK(on_enter), this);
  g_signal_connect(docked_, "leave-notify-event", G_CALLBACK(on_leave), this);
  g_signal_connect(docked_, "motion-notify-event", G_CALLBACK(on_motion), this);
}

gboolean StatusIconTray::on_enter(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  if (!is_real_crossing(*event)) return FALSE;
  static_cast<StatusIconTray*>(data)->report(TrayEvent::Kind::Enter, MouseButton::Left,
                                             ButtonState::Up, event->x_root, event->y_root);
  return FALSE;
}

gboolean StatusIconTray::on_leave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  if (!is_real_crossing(*event)) return FALSE;
  static_cast<StatusIconTray*>(data)->report(TrayEvent::Kind::Leave, MouseButton::Left,
                                             ButtonState::Up, event->x_root, event->y_root);
  return FALSE;
}

gboolean StatusIconTray::on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  static_cast<StatusIconTray*>(data)->report(TrayEvent::Kind::Move, MouseButton::Left,
                                             ButtonState::Up, event->x_root, event->y_root);
  return FALSE;
}

}  // namespace keymoor::platform::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
