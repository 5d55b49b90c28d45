#include "platform/linux/tray/status_icon_tray.h"

#include <algorithm>
#include <utility>

#include "platform/linux/icons/pixbuf.h"
#include "platform/linux/menus/menus.h"
#include "platform/linux/system/x11_glue.h"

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

// In the toolkit's logical pixels, like the icon's geometry.
std::optional<GdkPoint> pointer_position() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return std::nullopt;
  GdkPoint at{};
  gdk_device_get_position(pointer, nullptr, &at.x, &at.y);
  return at;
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
  drop_menu();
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
  // A discarded menu calls no handler, and this tray discards its menu before it goes, so
  // the items may reach the handler through the tray.
  MenuHandler handler = [this](std::string_view item_id) {
    if (description_.on_menu) description_.on_menu(item_id);
  };
  if (menu && menu_ != nullptr && update_menu(menu_, *menu, handler)) return {};
  drop_menu();
  if (!menu) return {};
  menu_ = build_menu(MenuForm::Popup, *menu, std::move(handler));
  g_signal_connect(menu_, "button-release-event", G_CALLBACK(on_menu_release), this);
  return {};
}

void StatusIconTray::drop_menu() {
  if (menu_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(menu_, this);
  discard_menu(menu_);  // it may be open, or be the menu whose item is being activated
  menu_ = nullptr;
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
  menu_button_ = button;  // 0 when the keyboard opened it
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

gboolean StatusIconTray::on_menu_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<StatusIconTray*>(data);
  if (self->menu_button_ != 0 && event->button == self->menu_button_) {
    self->menu_button_ = 0;
    if (const std::optional<MouseButton> button = button_of(event->button)) {
      self->report(TrayEvent::Kind::Click, *button, ButtonState::Up, event->x_root, event->y_root);
    }
  }
  return FALSE;  // the menu still acts on it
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

// Crossing events are no guide on their own: the notification area's socket sends a leave and
// an enter when a button goes down, and grabs (an open menu) send crossings with positions
// from elsewhere. Where the pointer is decides, as it does on desktops that only say that it
// moved.
void StatusIconTray::follow_pointer() {
  const std::optional<GdkPoint> at = pointer_position();
  if (!at) return;
  GdkRectangle area{};
  const bool inside = gtk_status_icon_get_geometry(status(icon_), nullptr, &area, nullptr) &&
                      at->x >= area.x && at->x < area.x + area.width && at->y >= area.y &&
                      at->y < area.y + area.height;
  TrayEvent::Kind kind;
  if (inside != pointer_inside_) {
    kind = inside ? TrayEvent::Kind::Enter : TrayEvent::Kind::Leave;
  } else if (inside && (at->x != last_pointer_.x || at->y != last_pointer_.y)) {
    kind = TrayEvent::Kind::Move;
  } else {
    return;
  }
  pointer_inside_ = inside;
  last_pointer_ = *at;
  report(kind, MouseButton::Left, ButtonState::Up, at->x, at->y);
}

gboolean StatusIconTray::on_enter(GtkWidget*, GdkEventCrossing*, gpointer data) {
  static_cast<StatusIconTray*>(data)->follow_pointer();
  return FALSE;
}

gboolean StatusIconTray::on_leave(GtkWidget*, GdkEventCrossing*, gpointer data) {
  static_cast<StatusIconTray*>(data)->follow_pointer();
  return FALSE;
}

gboolean StatusIconTray::on_motion(GtkWidget*, GdkEventMotion*, gpointer data) {
  static_cast<StatusIconTray*>(data)->follow_pointer();
  return FALSE;
}

}  // namespace keymoor::platform::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
