#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/shell.h"

namespace keymoor::platform::gtk {

enum class MenuForm : std::uint8_t { Popup, Bar };

// A GtkMenu (Popup) or a GtkMenuBar (Bar) built from the description, holding a floating-free
// reference for the caller (let it go with discard_menu, or gtk_widget_destroy and
// g_object_unref). Activating an item runs its role's editing command in the web view of the
// window that shows the menu — the focused window's for a menu of no window, such as a tray
// icon's — and then calls `handler` with the item's id, on the main thread.
//
// With `accelerators`, the items' shortcuts are registered in that group and act in the window
// the group belongs to, before the focused widget sees the keys; without it they are only shown.
GtkWidget* build_menu(MenuForm form, const MenuDescription& description, MenuHandler handler,
                      GtkAccelGroup* accelerators = nullptr);

// Brings a menu made by build_menu in step with `description` in place, so that a menu the
// user has open stays open, and sends later activations to `handler`. False, with nothing
// changed, when the items differ from the built ones in kind, number, nesting or in having an
// icon at all: the menu must then be built anew.
bool update_menu(GtkWidget* menu, const MenuDescription& description, MenuHandler handler);

// Closes the menu, takes it out of its container, stops it from calling its handler and lets
// go of the caller's reference on the loop's next turn. Safe from within the menu's own
// activation.
void discard_menu(GtkWidget* menu);

// "&File" becomes "_File", "&&" a plain "&", and an underscore stays an underscore.
std::string mnemonic_label(std::string_view text);

// Parses accelerators written like "CmdOrCtrl+Shift+Q"; false when the text names no key.
bool parse_accelerator(std::string_view text, unsigned* key, GdkModifierType* modifiers);

}  // namespace keymoor::platform::gtk
