#pragma once

#include <webkit2/webkit2.h>

namespace keymoor::platform::gtk {

// Trims the web view's default context menu, in place, to the items that stay inside the
// navigation rule: editing, spelling, copying, media controls, back, forward, reload and "Open
// Link" (a navigation of the window, which the rule judges like any other). Items that would
// open a second window, download to disk or inspect the page go, and so does anything this
// list does not know; separators left at an end or doubled go too, and submenus left empty.
// False when nothing is left to show.
bool keep_safe_context_menu_items(WebKitContextMenu* menu);

}  // namespace keymoor::platform::gtk
