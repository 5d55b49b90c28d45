/*
 * Answers what menu kinds and predefined items are called, which settings a kind has, and what
 * text and role a predefined item gets. Two constant tables hold the names: a value finds its row
 * by serving as the index, while a name is found by scanning for an exact match. Both tables must
 * therefore keep the order of their enums.
 */
#include "plugins/menu/menu_kind.h"

#include <array>
#include <utility>

namespace keymoor::plugins {

namespace {

// Submenu has the value 3 and finds the fourth row. A new kind also needs its name in the error
// text of menu_kind_from_name(), which is written out by hand.
constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kKindNames{{
    {MenuKind::Menu, "Menu"},
    {MenuKind::MenuItem, "MenuItem"},
    {MenuKind::Predefined, "Predefined"},
    {MenuKind::Submenu, "Submenu"},
    {MenuKind::Check, "Check"},
    {MenuKind::Icon, "Icon"},
}};

// The views point at string literals, so the accessors can hand them out for as long as the
// program runs.
struct PredefinedInfo {
  // Must match the row's own position, as info() does not compare it.
  PredefinedItem item;
  // Matched exactly, so "SelectAll" is found and "Select All" is not.
  std::string_view name;
  std::string_view text;
  platform::MenuRole role;
};

using platform::MenuRole;

// A row left out still compiles: the later rows move up and the last one is left empty.
constexpr std::array<PredefinedInfo, 18> kPredefined{{
    {PredefinedItem::Separator, "Separator", "", MenuRole::None},
    {PredefinedItem::Copy, "Copy", "Copy", MenuRole::Copy},
    {PredefinedItem::Cut, "Cut", "Cut", MenuRole::Cut},
    {PredefinedItem::Paste, "Paste", "Paste", MenuRole::Paste},
    {PredefinedItem::SelectAll, "SelectAll", "Select All", MenuRole::SelectAll},
    {PredefinedItem::Undo, "Undo", "Undo", MenuRole::Undo},
    {PredefinedItem::Redo, "Redo", "Redo", MenuRole::Redo},
    {PredefinedItem::Minimize, "Minimize", "Minimize", MenuRole::None},
    {PredefinedItem::Maximize, "Maximize", "Maximize", MenuRole::None},
    {PredefinedItem::Fullscreen, "Fullscreen", "Toggle Full Screen", MenuRole::None},
    {PredefinedItem::Hide, "Hide", "Hide", MenuRole::None},
    {PredefinedItem::CloseWindow, "CloseWindow", "Close Window", MenuRole::None},
    {PredefinedItem::Quit, "Quit", "Quit", MenuRole::None},
    {PredefinedItem::About, "About", "About", MenuRole::None},
    {PredefinedItem::Services, "Services", "Services", MenuRole::None},
    {PredefinedItem::HideOthers, "HideOthers", "Hide Others", MenuRole::None},
    {PredefinedItem::ShowAll, "ShowAll", "Show All", MenuRole::None},
    {PredefinedItem::BringAllToFront, "BringAllToFront", "Bring All to Front", MenuRole::None},
}};

// The index is unchecked. Quit has the value 12 and finds the thirteenth row; a value outside the
// enum would read past the table.
const PredefinedInfo& info(PredefinedItem item) {
  return kPredefined[static_cast<std::size_t>(item)];
}

}  // namespace

std::string_view menu_kind_name(MenuKind kind) {
  return kKindNames[static_cast<std::size_t>(kind)].second;
}

Result<MenuKind> menu_kind_from_name(std::string_view name) {
  for (const auto& [kind, kind_name] : kKindNames) {
    if (kind_name == name) return kind;
  }
  return fail("unknown variant `" + std::string(name) +
              "`, expected one of `Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, `Icon`");
}

// MenuFactory::make() keeps or drops most described settings by these answers.
bool kind_has_setting(MenuKind kind, MenuSetting setting) {
  switch (setting) {
    case MenuSetting::Text:
      return kind != MenuKind::Menu;
    case MenuSetting::Enabled:
      // A Predefined item has a text but no enabled state, and a Submenu can be disabled but takes
      // no accelerator.
      return kind == MenuKind::MenuItem || kind == MenuKind::Submenu || kind == MenuKind::Check ||
             kind == MenuKind::Icon;
    case MenuSetting::Accelerator:
      return kind == MenuKind::MenuItem || kind == MenuKind::Check || kind == MenuKind::Icon;
    case MenuSetting::Checked:
      return kind == MenuKind::Check;
    case MenuSetting::Icon:
      return kind == MenuKind::Icon;
  }
  return false;
}

std::optional<PredefinedItem> predefined_item_from_name(std::string_view name) {
  for (const PredefinedInfo& entry : kPredefined) {
    if (entry.name == name) return entry.item;
  }
  return std::nullopt;
}

std::string_view predefined_item_name(PredefinedItem item) { return info(item).name; }

std::string_view predefined_default_text(PredefinedItem item) { return info(item).text; }

platform::MenuRole predefined_role(PredefinedItem item) { return info(item).role; }

}  // namespace keymoor::plugins
