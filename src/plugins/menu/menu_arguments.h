#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/resource_table.h"
#include "bridge/dispatch/command.h"
#include "plugins/menu/menu_kind.h"
#include "support/error.h"

// The arguments of the menu commands. Every failure here is the argument error a page sees,
// found before a command touches any object.
namespace keymoor::plugins {

// An object the page made before: [resource id, kind].
struct ItemReference {
  app::ResourceId rid = 0;
  MenuKind kind = MenuKind::MenuItem;
};

struct NewItem;
// One element of `items`: an object the page made before, or the settings of a new one.
using ItemArgument = std::variant<ItemReference, NewItem>;

// A new menu object: "new" reads it from `kind`, `options` and `handler`; `items` elements
// that are objects carry all three as members.
struct NewItem {
  MenuKind kind = MenuKind::MenuItem;
  std::optional<std::string> id;
  std::optional<std::string> text;
  bool enabled = true;
  std::optional<std::string> accelerator;
  bool checked = false;
  // An image argument, read when the object is made: inside the invocation's body, which
  // outlives the command's work, and not copied, since it may hold a megabyte of pixels.
  const nlohmann::json* icon = nullptr;
  std::optional<PredefinedItem> predefined;
  std::vector<ItemArgument> items;
  std::optional<std::uint32_t> handler;  // callback id of the page channel told of clicks
};

// The required `kind`.
Result<MenuKind> kind_argument(const bridge::Invocation& invocation);
// The new object of "new": `kind`, the optional `options` object and the optional `handler`.
Result<NewItem> new_item_argument(const bridge::Invocation& invocation);
// The required list `items`.
Result<std::vector<ItemArgument>> items_argument(const bridge::Invocation& invocation);
// A required [resource id, kind] under `key`.
Result<ItemReference> reference_argument(const bridge::Invocation& invocation,
                                         std::string_view key);

// Where a popup menu appears: physical pixels, or logical ones that the window's scale factor
// turns into physical.
struct MenuPosition {
  double x = 0;
  double y = 0;
  bool logical = false;
};

// The optional `at`: {"x", "y"} (physical), {"Physical": {"x", "y"}} or {"Logical": {"x", "y"}}.
Result<std::optional<MenuPosition>> position_argument(const bridge::Invocation& invocation);
// The optional `window` label; absent, null or "" name the calling window.
Result<std::string> window_argument(const bridge::Invocation& invocation);

// Reads [resource id, kind]; the error is the inner text of the argument error.
Result<ItemReference> parse_item_reference(const nlohmann::json& value);

}  // namespace keymoor::plugins
