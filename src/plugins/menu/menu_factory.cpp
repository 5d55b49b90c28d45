/*
 * Turns a page's description of menu items into entries, and builds the default menu. make() and
 * entries() call each other down the described tree, so a menu's children are complete before
 * fill() puts them in. Handlers are only noted on the way, each with a channel reserved for it;
 * connect() opens them afterwards and has to be called once the making has succeeded. Each new
 * object takes one unit of the page's object quota, and the first error stops the making and is
 * returned.
 */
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

// The quota unit is taken first, so a page at its limit is refused before its icon or children are
// looked at. On success the unit moves into the new object.
Result<std::shared_ptr<MenuEntry>> MenuFactory::make(const NewItem& wanted) {
  bridge::PageLimits& limits = table_.limits();
  Result<support::QuotaShare> counted = limits.menu_objects->take(1);
  if (!counted) return std::unexpected(counted.error());
  EntrySettings settings;
  // A text the page gave wins over the predefined item's default; with neither, the text stays
  // empty.
  if (wanted.text) {
    settings.text = *wanted.text;
  } else if (wanted.predefined) {
    settings.text = std::string(predefined_default_text(*wanted.predefined));
  }
  // A value for a setting the kind lacks is passed over without an error, and the default stays:
  // enabled true, checked false.
  if (kind_has_setting(wanted.kind, MenuSetting::Enabled)) settings.enabled = wanted.enabled;
  if (kind_has_setting(wanted.kind, MenuSetting::Accelerator))
    settings.accelerator = wanted.accelerator;
  if (kind_has_setting(wanted.kind, MenuSetting::Checked)) settings.checked = wanted.checked;
  if (kind_has_setting(wanted.kind, MenuSetting::Icon) && wanted.icon) {
    auto icon = image_from_argument(*wanted.icon, table_, key_, command_);
    if (!icon) return std::unexpected(icon.error());
    settings.icon = std::move(*icon);
  }
  // Drawn before any children are made, so a menu's number precedes theirs: with the counter at 4,
  // an unnamed submenu with two new unnamed items becomes 5 and the items 6 and 7.
  std::string id = wanted.id ? *wanted.id : next_menu_id();

  std::shared_ptr<MenuEntry> made;
  if (kind_holds_items(wanted.kind)) {
    auto menu = std::make_shared<MenuContainer>(wanted.kind, std::move(id), std::move(settings),
                                                std::move(*counted), limits.menu_places->share());
    auto children = entries(wanted.items);
    if (!children) return std::unexpected(children.error());
    // The menu is new, so no loop can arise, but fill() can still refuse: a referenced submenu may
    // already be too deep, or the page's menus may have no places left.
    if (Status held = menu->fill(std::move(*children)); !held) {
      return std::unexpected(held.error());
    }
    made = std::move(menu);
  } else {
    EntryAction action;
    // The action may be empty, which fire() skips.
    if (wanted.predefined) action = predefined_action(application_, *wanted.predefined);
    made = std::make_shared<MenuLeaf>(wanted.kind, std::move(id), std::move(settings),
                                      wanted.predefined, std::move(action), std::move(*counted));
  }
  if (wanted.handler) {
    // Taken now, so that a page at its limit learns of it before anything is changed.
    Result<support::QuotaShare> channel = application_.bridge()->reserve_channel(caller_.label);
    if (!channel) return std::unexpected(channel.error());
    // Children are made inside the call for their parent, so their handlers stand before the
    // parent's in this list.
    unconnected_.push_back({made, *wanted.handler, std::move(*channel)});
  }
  return made;
}

Result<std::vector<std::shared_ptr<MenuEntry>>> MenuFactory::entries(
    const std::vector<ItemArgument>& items) {
  std::vector<std::shared_ptr<MenuEntry>> made;
  made.reserve(items.size());
  for (const ItemArgument& item : items) {
    // A reference puts the existing object into the menu and takes no new object unit; a new item
    // is made on the spot, with everything inside it.
    Result<std::shared_ptr<MenuEntry>> entry =
        std::holds_alternative<ItemReference>(item)
            ? find_entry(table_, std::get<ItemReference>(item).rid,
                         std::get<ItemReference>(item).kind)
            : make(std::get<NewItem>(item));
    if (!entry) return std::unexpected(entry.error());
    // insert_quietly refuses a Menu as well; stopping here saves making the rest of the list.
    if ((*entry)->kind() == MenuKind::Menu) return fail(std::string(kUnexpectedMenuKind));
    made.push_back(std::move(*entry));
  }
  return made;
}

// Each reserved share is handed over to its channel. Clearing the list afterwards means a second
// call connects nothing again, and the factory no longer holds the entries.
void MenuFactory::connect() {
  bridge::Bridge& bridge = *application_.bridge();
  for (Unconnected& item : unconnected_) {
    item.entry->set_channel(
        bridge.page_channel(item.callback_id, caller_, std::move(item.channel)));
  }
  unconnected_.clear();
}

EntryAction predefined_action(app::Application& application, PredefinedItem item) {
  switch (item) {
    case PredefinedItem::Quit:
      // The application is captured by reference, so it must outlive every entry that can still
      // fire this action.
      return [&application](std::optional<std::string_view>) { application.request_exit(0); };
    case PredefinedItem::Maximize:
      return [&application](std::optional<std::string_view> label) {
        // A tray icon's menu gives no label, and a labelled window may be gone by the time of the
        // click; both end in doing nothing. Otherwise the item toggles: a maximized window is
        // restored, another one maximized.
        platform::Window* window = label ? application.window(*label) : nullptr;
        if (window == nullptr || !window->alive()) return;
        // Best effort, as a click in a menu has no one to report a failure to.
        if (Result<platform::WindowFlags> flags = window->flags()) {
          (void)window->set_maximized(!flags->maximized);
        }
      };
    default:
      // These items carry no action of their own; describe() still passes their role on.
      return {};
  }
}

namespace {

// The objects of the default menu, each counted as the page's own.
class DefaultMenuParts {
 public:
  DefaultMenuParts(app::Application& application, bridge::PageLimits& limits)
      : application_(application), limits_(limits) {}

  Result<std::shared_ptr<MenuEntry>> predefined(PredefinedItem item) {
    // Taken before the id is drawn, so a refused item uses up no number.
    Result<support::QuotaShare> counted = limits_.menu_objects->take(1);
    if (!counted) return std::unexpected(counted.error());
    return std::make_shared<MenuLeaf>(
        MenuKind::Predefined, next_menu_id(),
        EntrySettings{.text = std::string(predefined_default_text(item))}, item,
        predefined_action(application_, item), std::move(*counted));
  }

  // The items are made before the menu, which takes the next id after theirs.
  Result<std::shared_ptr<MenuContainer>> menu(MenuKind kind, std::string text,
                                              const std::vector<PredefinedItem>& items) {
    std::vector<std::shared_ptr<MenuEntry>> entries;
    for (PredefinedItem item : items) {
      Result<std::shared_ptr<MenuEntry>> entry = predefined(item);
      if (!entry) return std::unexpected(entry.error());
      entries.push_back(std::move(*entry));
    }
    Result<support::QuotaShare> counted = limits_.menu_objects->take(1);
    if (!counted) return std::unexpected(counted.error());
    auto menu = std::make_shared<MenuContainer>(kind, next_menu_id(),
                                                EntrySettings{.text = std::move(text)},
                                                std::move(*counted), limits_.menu_places->share());
    if (Status held = menu->fill(std::move(entries)); !held) return std::unexpected(held.error());
    return menu;
  }

 private:
  // Both are references, so the object must not outlive the call of default_menu that makes it.
  app::Application& application_;
  bridge::PageLimits& limits_;
};

}  // namespace

Result<std::shared_ptr<MenuContainer>> default_menu(app::Application& application,
                                                    bridge::PageLimits& limits) {
  using enum PredefinedItem;
  DefaultMenuParts parts(application, limits);
  // Made first and empty, so it takes the lowest id. From a fresh counter the Menu is 1, Quit 2,
  // File 3, the seven Edit items 4 to 10 and Edit 11: eleven object units in all.
  Result<std::shared_ptr<MenuContainer>> menu = parts.menu(MenuKind::Menu, {}, {});
  if (!menu) return menu;
  Result<std::shared_ptr<MenuContainer>> file = parts.menu(MenuKind::Submenu, "File", {Quit});
  if (!file) return file;
  Result<std::shared_ptr<MenuContainer>> edit = parts.menu(
      MenuKind::Submenu, "Edit", {Undo, Redo, Separator, Cut, Copy, Paste, SelectAll});
  if (!edit) return edit;
  // Takes two more places beside the one in File and the seven in Edit, ten in total. If any step
  // fails, the parts made so far are dropped with the local pointers.
  if (Status held = (*menu)->fill({std::move(*file), std::move(*edit)}); !held) {
    return std::unexpected(held.error());
  }
  return menu;
}

}  // namespace keymoor::plugins
