#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/resource_table.h"
#include "bridge/channels/channel.h"
#include "platform/shell.h"
#include "plugins/image/image.h"
#include "plugins/menu/menu_kind.h"
#include "plugins/menu/native_menu.h"
#include "support/error.h"
#include "support/quota.h"

// The objects pages build menus from. A menu or submenu holds an ordered list of entries; an
// entry may sit in several menus at once, and a menu shown somewhere (a window's menu bar, a
// tray icon) is shown again whenever anything inside it changes.
namespace keymoor::plugins {

inline constexpr std::string_view kMenuInsideItself = "a submenu cannot be put inside itself";
inline constexpr std::string_view kMenuTooDeep = "menus cannot nest deeper than 32 levels";
static_assert(kMaxMenuNesting == 32, "kMenuTooDeep names the limit");

// A fresh item id for an object the page named none: a process-wide counter, as text.
std::string next_menu_id();

// What a page reads and changes on an entry; which of these apply depends on the kind.
struct EntrySettings {
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<std::string> accelerator;
  std::shared_ptr<const Image> icon;
};

// What an activated entry does besides flipping its check mark and telling its page channel.
// `window` labels the window whose menu the user used; none for a tray icon's menu.
using EntryAction = std::function<void(std::optional<std::string_view> window)>;

// Anything that can be put into a menu, and the menus themselves. Entries live in the resource
// tables of web views and in the menus that hold them, which worker threads reach too: each
// entry guards its state with its own lock, held only to read or write that state, never while
// it tells a page channel, runs an action or describes another entry.
class MenuEntry {
 public:
  // `counted` is the entry's place among the menu objects its page may hold, kept while it
  // lives; entries the shell makes for itself hold none.
  MenuEntry(MenuKind kind, std::string id, EntrySettings settings,
            std::optional<PredefinedItem> predefined = std::nullopt, EntryAction action = {},
            support::QuotaShare counted = {});
  virtual ~MenuEntry() = default;
  MenuEntry(const MenuEntry&) = delete;
  MenuEntry& operator=(const MenuEntry&) = delete;

  MenuKind kind() const { return kind_; }
  const std::string& item_id() const { return id_; }
  std::optional<PredefinedItem> predefined() const { return predefined_; }

  // Where activations are reported from now on: the item id, as a JSON string.
  void set_channel(std::shared_ptr<bridge::PageChannel> channel);

  // Each fails with kUnexpectedMenuKind where the kind has no such setting.
  Result<std::string> text() const;
  Status set_text(std::string text);
  Result<bool> is_enabled() const;
  Status set_enabled(bool enabled);
  Status set_accelerator(std::optional<std::string> accelerator);
  Result<bool> is_checked() const;
  Status set_checked(bool checked);
  // A null image removes the icon.
  Status set_icon(std::shared_ptr<const Image> icon);

  // The entry as one item of a menu's description.
  virtual platform::MenuItem describe() const;
  // The first entry inside this one (never itself) with item id `id`, depth first.
  virtual std::shared_ptr<MenuEntry> find_inside(std::string_view) const { return nullptr; }
  // Whether `entry` is inside this one, at any depth.
  virtual bool contains(const MenuEntry&) const { return false; }

  // The user chose this entry: a check item flips, the page channel is told, the action runs.
  void fire(std::optional<std::string_view> window);

 protected:
  // Re-sends every shown menu that holds this entry (or is it).
  void changed() const;

 private:
  template <class Write>
  Status update(MenuSetting setting, Write write);

  const MenuKind kind_;
  const std::string id_;
  const std::optional<PredefinedItem> predefined_;
  const EntryAction action_;
  const support::QuotaShare counted_;

  mutable std::mutex mutex_;
  EntrySettings settings_;
  // Images that set_icon replaced: descriptions handed out before may still point at them.
  std::vector<std::shared_ptr<const Image>> retired_icons_;
  std::shared_ptr<bridge::PageChannel> channel_;
};

// Items that hold nothing: "MenuItem", "Predefined", "Check", "Icon".
class MenuLeaf final : public app::Resource, public MenuEntry {
 public:
  using MenuEntry::MenuEntry;
};

// "Menu" and "Submenu": an ordered list of entries. Only a submenu can itself be an entry of
// another menu, no menu may end up inside itself, and no chain of submenus is ever longer than
// kMaxMenuNesting, counted from the topmost menu that holds it. Menus live in shared pointers.
class MenuContainer final : public NativeMenu,
                            public MenuEntry,
                            public std::enable_shared_from_this<MenuContainer> {
 public:
  // `places` grows by one for each place an entry takes in this menu, and refuses an insertion
  // when the page's menus hold as many entries as they may; an empty share refuses nothing.
  MenuContainer(MenuKind kind, std::string id, EntrySettings settings,
                support::QuotaShare counted = {}, support::QuotaShare places = {});

  std::vector<std::shared_ptr<MenuEntry>> items() const;
  // Puts `entries`, in their order, at `position` (past the end: at the end). Changes nothing
  // and fails when one of them is a Menu (kUnexpectedMenuKind), when a submenu would end up
  // inside itself (kMenuInsideItself), when a chain of submenus would grow longer than
  // kMaxMenuNesting (kMenuTooDeep), through any of the menus that hold this one, or with the
  // refusal of `places`.
  Status insert(std::size_t position, std::vector<std::shared_ptr<MenuEntry>> entries);
  // insert() at the start of a menu just made, which no menu holds and nothing shows: nobody
  // is told of the change. Making a tree of new submenus would otherwise look through every
  // shown menu once for each of them.
  Status fill(std::vector<std::shared_ptr<MenuEntry>> entries);
  // Removes the first place where `entry` sits directly in this menu; false when it does not.
  bool remove(const MenuEntry& entry);
  // The entry taken from `position`, or null past the end.
  std::shared_ptr<MenuEntry> remove_at(std::size_t position);
  // The user chose item `item_id` of this menu where `window` showed it (if a window did).
  void activate_from(std::string_view item_id, std::optional<std::string_view> window);

  // MenuEntry
  platform::MenuItem describe() const override;
  std::shared_ptr<MenuEntry> find_inside(std::string_view id) const override;
  bool contains(const MenuEntry& entry) const override;

  // NativeMenu
  platform::MenuDescription description() const override;
  void activate(std::string_view item_id) override;
  // The shower is called on the thread that made the change, with no lock held.
  [[nodiscard]] std::shared_ptr<void> keep_shown(MenuShower shower) override;
  const std::string& id() const override { return item_id(); }

 private:
  platform::MenuItem describe_within(std::size_t& budget) const;
  std::vector<platform::MenuItem> describe_items(std::size_t& budget) const;
  std::shared_ptr<MenuEntry> find_within(std::string_view id,
                                         std::unordered_set<const MenuContainer*>& seen) const;
  bool contains_within(const MenuEntry& entry,
                       std::unordered_set<const MenuContainer*>& seen) const;

  // insert() without the word to whoever shows the menu.
  Status insert_quietly(std::size_t position, std::vector<std::shared_ptr<MenuEntry>> entries);

  struct Walk;
  // The longest chain of menus holding this one, and the longest chain of submenus inside it;
  // both run with the structure lock held.
  int levels_above(Walk& walk) const;
  int levels_below(Walk& walk) const;
  // Records and forgets one place where this submenu sits in `holder`.
  void add_holder(const MenuContainer& holder);
  void drop_holder(const MenuContainer& holder);

  mutable std::mutex items_mutex_;
  std::vector<std::shared_ptr<MenuEntry>> items_;
  // The menus this one sits in, once per place. Kept under the structure lock rather than
  // items_mutex_, since it is read and written only while the structure is checked and changed.
  // Weak, so that a menu going away needs no word to its items: its records merely expire.
  std::vector<std::weak_ptr<const MenuContainer>> holders_;
  // Expired records are swept once they could make up half of holders_, so that putting one
  // submenu into menus many times costs no more per time than once.
  std::size_t holders_swept_at_ = 0;
  // As many units as items_ holds entries; under the structure lock.
  support::QuotaShare places_;
};

// The menu object `rid` of `table`, which must be of `kind` when one is given: the invalid-id
// text when there is none, kUnexpectedMenuKind when it is of another kind or no menu object.
Result<std::shared_ptr<MenuEntry>> find_entry(const app::ResourceTable& table, app::ResourceId rid,
                                              std::optional<MenuKind> kind);
// The same for a kind that holds items; any other kind is kUnexpectedMenuKind.
Result<std::shared_ptr<MenuContainer>> find_container(const app::ResourceTable& table,
                                                      app::ResourceId rid, MenuKind kind);

// The entry as the resource tables hold it.
std::shared_ptr<app::Resource> as_resource(const std::shared_ptr<MenuEntry>& entry);

}  // namespace keymoor::plugins
