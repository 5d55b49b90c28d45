#pragma once

#include <string_view>

#include "app/application.h"
#include "platform/shell.h"

namespace keymoor::window {

inline constexpr std::string_view main_label = "main";
inline constexpr std::string_view main_title = "Keymoor \u2014 Password Manager";
inline constexpr platform::LogicalSize main_inner_size{1200, 800};

// The description of the main window: the service origin in a resizable, centred window with
// the navigation rule and page-load hook attached. `position` is left to the caller.
platform::WindowDescription main_window_description(app::Application& application);

// Creates the main window, centred on the primary monitor's work area (its client area made
// smaller where the frame would not fit), and registers it.
Result<platform::Window*> create_main_window(app::Application& application);

// Makes a hidden window visible. A window that is already visible (minimised or not) is left
// exactly as it is.
Status show_window(platform::Window& window);

// Brings a visible, not minimised window that is not yet in front to the foreground, with one
// retry after working around the system's foreground lock.
Status focus_window(platform::Window& window);

// What the user asks for with "Show Keymoor", a double click on the icon or a second start of
// the program: the window shown when hidden, restored when minimised, then brought to the
// foreground as by focus_window.
Status bring_forward(platform::Window& window);

}  // namespace keymoor::window
