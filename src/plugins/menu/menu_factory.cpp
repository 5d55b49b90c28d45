#include "plugins/menu/menu_factory.h"

#include <variant>

#include "bridge/bridge.h"
#include "bridge/channels/channel.h"
#include "plugins/image/image.h"

namespace keymoor::plugins {

MenuFactory::MenuFactory(app::Application& application, bridge::DocumentRef caller,
                         const app::ResourceTable& table, std::string key, std::string command)
    : application_(application),
      caller_(std::move(caller)),
      table_(table),
      key_(std::move(key)),
      command_(std::move(command)) {}

Result<std::shared_ptr<MenuEntry>> MenuFactory::make(const NewItem& wanted) {
  EntrySettings settings;
  if (wanted.text) {
    settings.text = *wanted.text;
  } else if (wanted.predefined) {
    settings.text = std::string(predefined_default_text(*wanted.predefined));
  }
  if (kind_has_setting(wanted.kind, MenuSetting::Enabled)) settings.enabled = wanted.enabled;
  if (kind_has_setting(wanted.kind, MenuSetting::Accelerator))
    settings.accelerator = wanted.accelerator;
  if (kind_has_setting(wanted.kind, MenuSetting::Checked)) settings.checked = wanted.checked;
  if (kind_has_setting(wanted.kind, MenuSetting::Icon) && wanted.icon) {
    auto icon = image_from_argument(*wanted.icon, table_, key_, command_);
    if (!icon) return std::unexpected(icon.error());
    settings.icon = std::move(*icon);
  }
  std::string id = wanted.id ? *wanted.id : next_menu_id();

  std::shared_ptr<MenuEntry> made;
  if (kind_holds_items(wanted.kind)) {
    auto menu = std::make_shared<MenuContainer>(wanted.kind, std::move(id), std::move(settings));
    auto children = entries(wanted.items);
    if (!children) return std::unexpected(children.error());
    if (Status held = menu->fill(std::move(*children)); !held) {
      return std::unexpected(held.error());
    }
    made = std::move(menu);
  } else {
    EntryAction action;
    if (wanted.predefined) action = predefined_action(application_, *wanted.predefined);
    made = std::make_shared<MenuLeaf>(wanted.kind, std::move(id), std::move(settings),
                                      wanted.predefined, std::move(action));
  }
  if (wanted.handler) unconnected_.emplace_back(made, *wanted.handler);
  return made;
}

Result<std::vector<std::shared_ptr<MenuEntry>>> MenuFactory::entries(
    const std::vector<ItemArgument>& items) {
  std::vector<std::shared_ptr<MenuEntry>> made;
  made.reserve(items.size());
  for (const ItemArgument& item : items) {
    Result<std::shared_ptr<MenuEntry>> entry =
        std::holds_alternative<ItemReference>(item)
            ? find_entry(table_, std::get<ItemReference>(item).rid,
                         std::get<ItemReference>(item).kind)
            : make(std::get<NewItem>(item));
    if (!entry) return std::unexpected(entry.error());
    if ((*entry)->kind() == MenuKind::Menu) return fail(std::string(kUnexpectedMenuKind));
    made.push_back(std::move(*entry));
  }
  return made;
}

void MenuFactory::connect() {
  bridge::Bridge& bridge = *application_.bridge();
  for (auto& [entry, callback_id] : unconnected_) {
    entry->set_channel(bridge.page_channel(callback_id, caller_));
  }
  unconnected_.clear();
}

EntryAction predefined_action(app::Application& application, PredefinedItem item) {
  switch (item) {
    case PredefinedItem::Quit:
      return [&application](std::optional<std::string_view>) { application.request_exit(0); };
    case PredefinedItem::Maximize:
      return [&application](std::optional<std::string_view> label) {
        platform::Window* window = label ? application.window(*label) : nullptr;
        if (window == nullptr || !window->alive()) return;
        // Best effort, as a click in a menu has no one to report a failure to.
        if (Result<platform::WindowFlags> flags = window->flags()) {
          (void)window->set_maximized(!flags->maximized);
        }
      };
    default:
      return {};
  }
}

namespace {

std::shared_ptr<MenuEntry> predefined(app::Application& application, PredefinedItem item) {
  return std::make_shared<MenuLeaf>(
      MenuKind::Predefined, next_menu_id(),
      EntrySettings{.text = std::string(predefined_default_text(item))}, item,
      predefined_action(application, item));
}

std::shared_ptr<MenuContainer> submenu(std::string text,
                                       std::vector<std::shared_ptr<MenuEntry>> items) {
  auto menu = std::make_shared<MenuContainer>(MenuKind::Submenu, next_menu_id(),
                                              EntrySettings{.text = std::move(text)});
  (void)menu->fill(std::move(items));  // fresh leaves: nothing to refuse
  return menu;
}

}  // namespace

std::shared_ptr<MenuContainer> default_menu(app::Application& application) {
  using enum PredefinedItem;
  auto menu = std::make_shared<MenuContainer>(MenuKind::Menu, next_menu_id(), EntrySettings{});
  (void)menu->fill(
      {submenu("File", {predefined(application, Quit)}),
       submenu("Edit", {predefined(application, Undo), predefined(application, Redo),
                        predefined(application, Separator), predefined(application, Cut),
                        predefined(application, Copy), predefined(application, Paste),
                        predefined(application, SelectAll)})});
  return menu;
}

}  // namespace keymoor::plugins
