#pragma once

#include <string_view>

#include "app/application.h"
#include "platform/shell.h"

namespace keymoor::tray {

inline constexpr std::string_view tray_tooltip = "Keymoor";

// The tray menu: "Show Keymoor" and "Quit", in this order.
platform::MenuDescription tray_menu();

// Puts the icon with its tooltip and menu into the notification area and registers it.
Status create_tray(app::Application& application);

// Brings the main window forward as far as the system allows; nothing when it is gone.
void show_and_focus_main_window(app::Application& application);

void handle_menu_event(app::Application& application, std::string_view item_id);
void handle_tray_event(app::Application& application, const platform::TrayEvent& event);

}  // namespace keymoor::tray
