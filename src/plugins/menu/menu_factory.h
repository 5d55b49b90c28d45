#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/resource_table.h"
#include "bridge/document.h"
#include "plugins/menu/menu_arguments.h"
#include "plugins/menu/menu_entry.h"
#include "support/error.h"

// Makes the menu objects that a command's arguments name or describe, for the calling web view.
namespace keymoor::plugins {

class MenuFactory {
 public:
  // `caller` is the calling document, which the page channels of new objects report to; `key`
  // and `command` name the argument in the image argument's errors.
  MenuFactory(app::Application& application, bridge::DocumentRef caller,
              const app::ResourceTable& table, std::string key, std::string command);

  // A new object; its children and icon are looked up in the table. It counts against the
  // table's limits on menu objects (and its children's places against those on places in
  // menus), and its page channel against those on channels: a limit that is reached fails it
  // with its refusal.
  Result<std::shared_ptr<MenuEntry>> make(const NewItem& wanted);
  // The objects of `items`, in their order: those the page made before, from the table (the
  // invalid-id text, or kUnexpectedMenuKind when the kind is not theirs or is "Menu"), and
  // new ones made by make().
  Result<std::vector<std::shared_ptr<MenuEntry>>> entries(const std::vector<ItemArgument>& items);
  // Gives every object made so far the page channel it was described with. Until then a
  // failing command lets them go without a word to the page.
  void connect();

 private:
  app::Application& application_;
  bridge::DocumentRef caller_;
  const app::ResourceTable& table_;
  std::string key_;
  std::string command_;
  // A new object told of by a page channel once the command has succeeded.
  struct Unconnected {
    std::shared_ptr<MenuEntry> entry;
    std::uint32_t callback_id = 0;
    support::QuotaShare channel;  // reserved among the web view's channels
  };
  std::vector<Unconnected> unconnected_;
};

// What a predefined item does when chosen: Quit asks the application to exit with 0, Maximize
// toggles the maximised state of the window whose menu was used. Nothing else here has a job of
// its own (the seam offers no minimising, full screen, hiding of other applications and the
// like), and the editing items leave theirs to the web view through their roles.
EntryAction predefined_action(app::Application& application, PredefinedItem item);

// A new default application menu: "File" with Quit, and "Edit" with Undo, Redo, a separator,
// Cut, Copy, Paste and Select All, counted against `limits` as a page's own objects.
Result<std::shared_ptr<MenuContainer>> default_menu(app::Application& application,
                                                    bridge::PageLimits& limits);

}  // namespace keymoor::plugins
