/*
 * Writes a described menu as lines of text, recursing into submenus, so that tests can compare a
 * whole tree with plain strings.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/shell.h"

namespace keymoor::plugins {

enum class ShowIds : bool { No, Yes };

// A described menu item as one line: kind, id, "text", then what differs from an enabled
// plain item, then the children in brackets.
inline std::string render(const platform::MenuItem& item, ShowIds ids = ShowIds::Yes) {
  using platform::MenuItemKind;
  using platform::MenuRole;
  // Indexed by the enum's numeric value, as is `roles`: the names must keep the order of the enum,
  // and a new value without a name here would read past the end.
  static const char* const kinds[] = {"Normal", "Check", "Separator", "Submenu"};
  static const char* const roles[] = {"None", "Copy", "Cut", "Paste", "SelectAll", "Undo", "Redo"};
  std::string text = kinds[static_cast<int>(item.kind)];
  // An enabled, unchecked Check with id c and text Wrap gives `Check c "Wrap" unchecked`; with
  // ShowIds::No it gives `Check "Wrap" unchecked`.
  if (ids == ShowIds::Yes) text += " " + item.id;
  text += " \"" + item.text + "\"";
  if (!item.enabled) text += " disabled";
  if (item.kind == MenuItemKind::Check) text += item.checked ? " checked" : " unchecked";
  if (item.accelerator) text += " accel=" + *item.accelerator;
  if (item.icon) {
    text += " icon=" + std::to_string(item.icon->width) + "x" + std::to_string(item.icon->height);
  }
  if (item.role != MenuRole::None)
    text += std::string(" role=") + roles[static_cast<int>(item.role)];
  if (!item.children.empty()) {
    text += " [";
    for (std::size_t i = 0; i < item.children.size(); ++i) {
      if (i != 0) text += ", ";
      text += render(item.children[i], ids);
    }
    text += "]";
  }
  return text;
}

// Gives one string for each top-level item; deeper items stay inside the string of their parent.
inline std::vector<std::string> render(const platform::MenuDescription& menu,
                                       ShowIds ids = ShowIds::Yes) {
  std::vector<std::string> items;
  for (const platform::MenuItem& item : menu.items) items.push_back(render(item, ids));
  return items;
}

}  // namespace keymoor::plugins
