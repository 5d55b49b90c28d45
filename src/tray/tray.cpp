#include "tray/tray.h"

#include <string>
#include <utility>

#include "window/main_window.h"

namespace keymoor::tray {

platform::MenuDescription tray_menu() {
  platform::MenuDescription menu;
  menu.items.push_back({.kind = platform::MenuItemKind::Normal, .id = "show",
                        .text = "Show Keymoor", .enabled = true});
  menu.items.push_back({.kind = platform::MenuItemKind::Normal, .id = "quit", .text = "Quit",
                        .enabled = true});
  return menu;
}

Status create_tray(app::Application& application) {
  const platform::ImageView& icon = application.manifest().default_window_icon;
  // Checked before next_tray_id, so a missing icon fails without asking for an id.
  if (icon.rgba.empty()) return fail("the application has no default window icon");
  // The tray keeps its own copy of the pixels; the back end copies what the view shows.
  platform::TrayDescription description;
  description.id = application.next_tray_id();
  description.icon = icon;
  description.menu = tray_menu();
  description.tooltip = std::string(tray_tooltip);
  description.on_menu = [&application](std::string_view id) { handle_menu_event(application, id); };
  description.on_event = [&application](const platform::TrayEvent& event) {
    handle_tray_event(application, event);
  };
  auto tray = application.shell().create_tray(std::move(description));
  if (!tray) return std::unexpected(tray.error());
  // Ownership passes to the application only once the shell has made the tray; a failure above
  // registers nothing.
  application.add_tray(std::move(*tray));
  return {};
}

void show_and_focus_main_window(app::Application& application) {
  platform::Window* window = application.window(window::main_label);
  if (!window) return;
  // Best effort: the user can always reach the window by other means.
  (void)window::bring_forward(*window);
}

// The ids are those set in tray_menu, and any other id is ignored; a renamed item must change in
// both places.
void handle_menu_event(app::Application& application, std::string_view item_id) {
  if (item_id == "show") {
    show_and_focus_main_window(application);
  } else if (item_id == "quit") {
    application.request_exit(0);
  }
}

void handle_tray_event(app::Application& application, const platform::TrayEvent& event) {
  if (event.kind == platform::TrayEvent::Kind::DoubleClick) show_and_focus_main_window(application);
}

}  // namespace keymoor::tray
