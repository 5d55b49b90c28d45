#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/resource_table.h"
#include "platform/shell.h"
#include "support/error.h"

// What the rest of the shell sees of a page-built menu: something it can show natively (in a
// tray icon, as a window's menu bar, as a popup) and keep up to date while it is shown.
namespace keymoor::plugins {

// Receives the menu's current description each time its content changes while it is shown,
// on the thread that made the change (the main thread, for the page's commands) and with no
// lock of the menu held. Icon pixels in the description stay valid while the menu lives.
using MenuShower = std::function<void(const platform::MenuDescription&)>;

class NativeMenu : public app::Resource {
 public:
  // The menu as the seam describes it: its items, with their ids, texts, states, accelerators,
  // icons and roles.
  virtual platform::MenuDescription description() const = 0;
  // The user activated item `item_id` (main thread): the item's page channel is told, a
  // check item flips, a predefined item does its job.
  virtual void activate(std::string_view item_id) = 0;
  // Keeps `shower` told of every later change until the returned handle is let go.
  [[nodiscard]] virtual std::shared_ptr<void> keep_shown(MenuShower shower) = 0;
  // The menu's own id, as item references name it.
  virtual const std::string& id() const = 0;
};

// A menu argument given as [resource id, kind] ("Menu" or "Submenu"), looked up in `table`.
// The errors are the invalid-id text and "unexpected menu item kind".
Result<std::shared_ptr<NativeMenu>> menu_from_reference(const nlohmann::json& reference,
                                                        const app::ResourceTable& table,
                                                        std::string_view key,
                                                        std::string_view command);

}  // namespace keymoor::plugins
