#include "platform/linux/window/web_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/linux/icons/pixbuf.h"
#include "platform/linux/menus/menus.h"
#include "platform/linux/system/monitors.h"
#include "platform/linux/system/x11_glue.h"
#include "platform/linux/web_view/web_engine.h"

namespace keymoor::platform::gtk {
namespace {

int to_pixels(double logical) { return static_cast<int>(std::lround(logical)); }

PhysicalSize physical_size(int width, int height, int scale) {
  return {static_cast<std::uint32_t>(std::max(0, width * scale)),
          static_cast<std::uint32_t>(std::max(0, height * scale))};
}

bool ends_with_dark(const char* name) {
  if (name == nullptr) return false;
  gchar* lower = g_ascii_strdown(name, -1);
  const bool dark = g_str_has_suffix(lower, "-dark") || g_str_has_suffix(lower, ":dark");
  g_free(lower);
  return dark;
}

Theme current_theme() {
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark,
               "gtk-theme-name", &theme_name, nullptr);
  const bool dark = prefer_dark || ends_with_dark(theme_name) || ends_with_dark(g_getenv("GTK_THEME"));
  g_free(theme_name);
  return dark ? Theme::Dark : Theme::Light;
}

gboolean destroy_menu(gpointer menu) {
  gtk_widget_destroy(GTK_WIDGET(menu));
  g_object_unref(menu);
  return G_SOURCE_REMOVE;
}

void on_menu_deactivate(GtkMenuShell* menu, gpointer) {
  // Items are activated after the menu closes, so the menu goes on the next iteration.
  g_idle_add(destroy_menu, menu);
}

}  // namespace

Result<std::unique_ptr<WebWindow>> WebWindow::create(WebEngine& engine, WindowDescription description) {
  std::unique_ptr<WebWindow> window(new WebWindow(engine, std::move(description)));
  window->build_window();
  window->build_view();
  window->connect_window_signals();
  // The page first, as its web process takes longest to start; the window is shown meanwhile.
  const std::string url = window->description_.url;
  webkit_web_view_load_uri(window->view_, url.c_str());
  gtk_widget_show_all(window->window_);
  return window;
}

WebWindow::WebWindow(WebEngine& engine, WindowDescription description)
    : engine_(engine), description_(std::move(description)) {}

WebWindow::~WebWindow() {
  if (alive_) {
    GtkWidget* window = window_;
    detach();  // no events from here on: the core is dropping this object
    gtk_widget_destroy(window);
  }
  remove_menu_bar();
  if (content_ != nullptr) g_object_unref(content_);
}

WebWindow* WebWindow::from_view(WebKitWebView* view) {
  if (view == nullptr) return nullptr;
  return static_cast<WebWindow*>(g_object_get_data(G_OBJECT(view), view_key));
}

void WebWindow::build_window() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), description_.title.c_str());
  // GTK's logical pixels are the description's: the client area is inner_size × scale.
  gtk_window_set_default_size(GTK_WINDOW(window_), to_pixels(description_.inner_size.width),
                              to_pixels(description_.inner_size.height));
  gtk_window_set_resizable(GTK_WINDOW(window_), description_.resizable);
  layout_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window_), layout_);
  if (description_.position) {
    // Moves the outer frame: GTK asks the window manager for this frame position.
    gtk_window_move(GTK_WINDOW(window_), to_pixels(description_.position->x),
                    to_pixels(description_.position->y));
  }
  if (description_.icon) {
    if (GdkPixbuf* icon = pixbuf_from_image(*description_.icon)) {
      gtk_window_set_icon(GTK_WINDOW(window_), icon);
      g_object_unref(icon);
    }
  }
}

void WebWindow::connect_window_signals() {
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale_changed), this);
  GtkSettings* settings = gtk_settings_get_default();
  g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_theme_changed), this);
  g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_changed), this);
}

void WebWindow::detach() {
  alive_ = false;
  downloads_.clear();  // cancels what still runs; their dialogs go with them
  // Before the view goes: they let go of its signals.
  recovery_.reset();
  unresponsive_bar_.reset();
  loading_line_.reset();
  engine_.remove_page(page_id_);
  g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
  if (view_ != nullptr) {
    g_object_set_data(G_OBJECT(view_), view_key, nullptr);
    g_signal_handlers_disconnect_by_data(view_, this);
  }
  if (content_ != nullptr) g_signal_handlers_disconnect_by_data(content_, this);
  if (window_ != nullptr) g_signal_handlers_disconnect_by_data(window_, this);
  view_ = nullptr;
  layout_ = nullptr;
  page_area_ = nullptr;
  window_ = nullptr;
}

Status WebWindow::check_alive() const {
  if (!alive_) return fail("the window is gone");
  return {};
}

int WebWindow::scale() const { return std::max(1, gtk_widget_get_scale_factor(window_)); }

GdkWindow* WebWindow::native() const { return gtk_widget_get_window(window_); }

void WebWindow::emit(WindowEvent event) {
  if (description_.on_event) description_.on_event(event);
}

// --- Events

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  WindowEvent event;
  event.kind = WindowEvent::Kind::CloseRequested;
  if (self->description_.on_event) self->description_.on_event(event);
  return event.prevent_close ? TRUE : FALSE;  // FALSE lets GTK destroy the window
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  // The handler leaves this object first: the core may drop the object while handling it.
  auto on_event = std::move(self->description_.on_event);
  self->detach();
  WindowEvent event;
  event.kind = WindowEvent::Kind::Destroyed;
  if (on_event) on_event(event);
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEventConfigure* configure, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  // For a top-level window GDK reports the client area's origin on the screen.
  const GdkRectangle now{configure->x, configure->y, configure->width, configure->height};
  const std::optional<GdkRectangle> before = self->last_geometry_;
  self->last_geometry_ = now;
  const int scale = self->scale();
  if (!before || before->width != now.width || before->height != now.height) {
    WindowEvent event;
    event.kind = WindowEvent::Kind::Resized;
    event.size = physical_size(now.width, now.height, scale);
    self->emit(event);
  }
  if (self->alive_ && (!before || before->x != now.x || before->y != now.y)) {
    WindowEvent event;
    event.kind = WindowEvent::Kind::Moved;
    event.position = {now.x * scale, now.y * scale};
    self->emit(event);
  }
  return FALSE;
}

gboolean WebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  self->has_focus_ = true;
  self->update_clipboard_access();
  WindowEvent event;
  event.kind = WindowEvent::Kind::Focused;
  self->emit(event);
  return FALSE;
}

gboolean WebWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  self->has_focus_ = false;
  self->update_clipboard_access();
  WindowEvent event;
  event.kind = WindowEvent::Kind::Blurred;
  self->emit(event);
  return FALSE;
}

gboolean WebWindow::on_window_state(GtkWidget*, GdkEventWindowState* state, gpointer data) {
  static_cast<WebWindow*>(data)->state_ = state->new_window_state;
  return FALSE;
}

void WebWindow::on_scale_changed(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(self->window_), &width, &height);
  WindowEvent event;
  event.kind = WindowEvent::Kind::ScaleChanged;
  event.scale_factor = self->scale();
  event.size = physical_size(width, height, self->scale());
  self->emit(event);
}

void WebWindow::on_theme_changed(GObject*, GParamSpec*, gpointer data) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::ThemeChanged;
  event.theme = current_theme();
  static_cast<WebWindow*>(data)->emit(event);
}

// --- Queries

Result<PhysicalPosition> WebWindow::inner_position() const {
  if (auto alive = check_alive(); !alive) return std::unexpected(alive.error());
  int x = 0;
  int y = 0;
  if (GdkWindow* window = native()) {
    gdk_window_get_origin(window, &x, &y);
  } else {
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  }
  return PhysicalPosition{x * scale(), y * scale()};
}

Result<PhysicalPosition> WebWindow::outer_position() const {
  if (auto alive = check_alive(); !alive) return std::unexpected(alive.error());
  GdkRectangle frame{};
  if (GdkWindow* window = native()) {
    gdk_window_get_frame_extents(window, &frame);
  } else {
    gtk_window_get_position(GTK_WINDOW(window_), &frame.x, &frame.y);
  }
  return PhysicalPosition{frame.x * scale(), frame.y * scale()};
}

Result<PhysicalSize> WebWindow::inner_size() const {
  if (auto alive = check_alive(); !alive) return std::unexpected(alive.error());
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  return physical_size(width, height, scale());
}

Result<PhysicalSize> WebWindow::outer_size() const {
  if (auto alive = check_alive(); !alive) return std::unexpected(alive.error());
  GdkWindow* window = native();
  if (window == nullptr) return inner_size();
  GdkRectangle frame{};
  gdk_window_get_frame_extents(window, &frame);
  return physical_size(frame.width, frame.height, scale());
}

Result<double> WebWindow::scale_factor() const {
  if (auto alive = check_alive(); !alive) return std::unexpected(alive.error());
  return static_cast<double>(scale());
}

Result<std::optional<Monitor>> WebWindow::current_monitor() const {
  if (auto alive = check_alive(); !alive) return std::unexpected(alive.error());
  return monitor_of_window(native());
}

Result<std::string> WebWindow::title() const {
  if (auto alive = check_alive(); !alive) return std::unexpected(alive.error());
  const char* text = gtk_window_get_title(GTK_WINDOW(window_));
  return std::string(text != nullptr ? text : "");
}

Result<Theme> WebWindow::theme() const {
  if (auto alive = check_alive(); !alive) return std::unexpected(alive.error());
  return current_theme();
}

Result<WindowFlags> WebWindow::flags() const {
  if (auto alive = check_alive(); !alive) return std::unexpected(alive.error());
  GtkWindow* window = GTK_WINDOW(window_);
  WindowFlags flags;
  flags.always_on_top = (state_ & GDK_WINDOW_STATE_ABOVE) != 0;
  flags.closable = gtk_window_get_deletable(window);
  flags.decorated = gtk_window_get_decorated(window);
  flags.enabled = gtk_widget_get_sensitive(window_);
  flags.focused = gtk_window_is_active(window);
  flags.fullscreen = (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  flags.resizable = gtk_window_get_resizable(window);
  flags.maximizable = flags.resizable;  // window managers offer no maximise to a fixed size
  flags.maximized = gtk_window_is_maximized(window);
  flags.minimizable = true;
  flags.minimized = (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0;
  flags.visible = gtk_widget_get_visible(window_);
  return flags;
}

Result<PhysicalRect> WebWindow::webview_bounds() const {
  if (auto alive = check_alive(); !alive) return std::unexpected(alive.error());
  // The box has no GDK window of its own, so the view's allocation is in the client area's
  // coordinates: below the menu bar when there is one.
  GtkAllocation area{};
  gtk_widget_get_allocation(GTK_WIDGET(view_), &area);
  const int factor = scale();
  return PhysicalRect{{area.x * factor, area.y * factor}, physical_size(area.width, area.height, factor)};
}

// --- Operations

Status WebWindow::show() {
  if (auto alive = check_alive(); !alive) return alive;
  gtk_widget_show(window_);
  return {};
}

Status WebWindow::hide() {
  if (auto alive = check_alive(); !alive) return alive;
  gtk_widget_hide(window_);
  return {};
}

Status WebWindow::restore() {
  if (auto alive = check_alive(); !alive) return alive;
  gtk_window_deiconify(GTK_WINDOW(window_));
  return {};
}

Result<bool> WebWindow::set_foreground() {
  if (auto alive = check_alive(); !alive) return std::unexpected(alive.error());
  // With the server's current time the window manager does not take the request for a stale
  // one and grants it like a user's click.
  gtk_window_present_with_time(GTK_WINDOW(window_), x11_server_time(native()));
  return true;
}

Status WebWindow::nudge_foreground_lock() {
  if (auto alive = check_alive(); !alive) return alive;
  return {};  // X11 window managers have no foreground lock to work around
}

Status WebWindow::set_maximized(bool maximized) {
  if (auto alive = check_alive(); !alive) return alive;
  if (maximized) {
    gtk_window_maximize(GTK_WINDOW(window_));
  } else {
    gtk_window_unmaximize(GTK_WINDOW(window_));
  }
  return {};
}

Status WebWindow::popup_menu(MenuDescription menu, std::optional<PhysicalPosition> at,
                             MenuHandler handler) {
  if (auto alive = check_alive(); !alive) return alive;
  GdkWindow* window = native();
  if (window == nullptr) return fail("the window is not shown");
  GtkWidget* popup = build_menu(MenuForm::Popup, menu, std::move(handler));
  gtk_menu_attach_to_widget(GTK_MENU(popup), window_, nullptr);
  g_signal_connect(popup, "deactivate", G_CALLBACK(on_menu_deactivate), nullptr);
  const int factor = scale();
  GdkRectangle anchor{0, 0, 1, 1};
  if (at) {
    anchor.x = at->x / factor;  // client-area coordinates
    anchor.y = at->y / factor;
  } else {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    if (GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr) {
      gdk_window_get_device_position(window, pointer, &anchor.x, &anchor.y, nullptr);
    }
  }
  gtk_menu_popup_at_rect(GTK_MENU(popup), window, &anchor, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
  return {};
}

Status WebWindow::set_menu(std::optional<MenuDescription> menu, MenuHandler handler) {
  if (auto alive = check_alive(); !alive) return alive;
  if (menu && menu_bar_ != nullptr && update_menu(menu_bar_, *menu, handler)) return {};
  remove_menu_bar();
  if (!menu) return {};
  menu_accelerators_ = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(window_), menu_accelerators_);
  menu_bar_ = build_menu(MenuForm::Bar, *menu, std::move(handler), menu_accelerators_);
  gtk_box_pack_start(GTK_BOX(layout_), menu_bar_, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(layout_), menu_bar_, 0);
  gtk_widget_show(menu_bar_);
  return {};
}

void WebWindow::remove_menu_bar() {
  // The web view stays where it is, so the page neither reloads nor loses its state; the box
  // gives it the bar's room.
  if (menu_bar_ != nullptr) {
    discard_menu(menu_bar_);
    menu_bar_ = nullptr;
  }
  if (menu_accelerators_ != nullptr) {
    if (window_ != nullptr) gtk_window_remove_accel_group(GTK_WINDOW(window_), menu_accelerators_);
    g_object_unref(menu_accelerators_);
    menu_accelerators_ = nullptr;
  }
}

}  // namespace keymoor::platform::gtk
