#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "platform/shell.h"

namespace keymoor::platform::gtk {

// A GtkMenu built from the description, holding a floating-free reference for the caller
// (release it with gtk_widget_destroy and g_object_unref). Activating an item calls `handler`
// with the item's id on the main thread; the handler lives as long as the menu.
GtkWidget* build_menu(const MenuDescription& description, MenuHandler handler);

// "&File" becomes "_File", "&&" a plain "&", and an underscore stays an underscore.
std::string mnemonic_label(std::string_view text);

// Parses accelerators written like "CmdOrCtrl+Shift+Q"; false when the text names no key.
bool parse_accelerator(std::string_view text, unsigned* key, GdkModifierType* modifiers);

}  // namespace keymoor::platform::gtk
