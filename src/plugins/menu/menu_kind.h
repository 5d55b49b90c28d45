#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.h"
#include "support/error.h"

// The sorts of objects a page builds menus from, and the predefined items it may ask for.
namespace keymoor::plugins {

enum class MenuKind : std::uint8_t { Menu, MenuItem, Predefined, Submenu, Check, Icon };

// The answer to an operation that the object's kind does not allow, or to a kind argument that
// does not name the object's kind.
inline constexpr std::string_view kUnexpectedMenuKind = "unexpected menu item kind";

// How many levels of submenus a menu may hold below it, counted from the topmost menu of any
// tree; the `items` of one argument may nest no deeper either. Every walk through a menu
// recurses once a level, on whatever thread the page's command or the user's click runs.
inline constexpr int kMaxMenuNesting = 32;
// The most entries a menu's description holds; a menu that stands for more (one submenu put many
// times into the next) is shown cut short rather than built without end.
inline constexpr std::size_t kMaxDescribedEntries = 4096;

std::string_view menu_kind_name(MenuKind kind);
// A kind as pages write it ("Check"); the error is the inner text of the argument error.
Result<MenuKind> menu_kind_from_name(std::string_view name);

// The settings a page reads and changes on menu objects; which of them an object has depends
// on its kind.
enum class MenuSetting : std::uint8_t { Text, Enabled, Accelerator, Checked, Icon };

bool kind_has_setting(MenuKind kind, MenuSetting setting);
// Menus and submenus hold items; only submenus may themselves be items.
inline bool kind_holds_items(MenuKind kind) {
  return kind == MenuKind::Menu || kind == MenuKind::Submenu;
}

enum class PredefinedItem : std::uint8_t {
  Separator,
  Copy,
  Cut,
  Paste,
  SelectAll,
  Undo,
  Redo,
  Minimize,
  Maximize,
  Fullscreen,
  Hide,
  CloseWindow,
  Quit,
  About,
  Services,
  HideOthers,
  ShowAll,
  BringAllToFront,
};

std::optional<PredefinedItem> predefined_item_from_name(std::string_view name);
std::string_view predefined_item_name(PredefinedItem item);
// The English text an item shows when the page gives none ("Select All"); empty for the
// separator.
std::string_view predefined_default_text(PredefinedItem item);
// What the web view does natively when the item is activated; None for the rest.
platform::MenuRole predefined_role(PredefinedItem item);

}  // namespace keymoor::plugins
