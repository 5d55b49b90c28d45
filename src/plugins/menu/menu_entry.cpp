/*
 * Keeps the entries behind a page's menus, describes them for the native side and sends them again
 * when they change. Setters, insert() and the removals alter state under a lock, release it, then
 * call changed(), which hands a fresh description to the shower of each live menu that is or
 * contains the entry. A click travels the other way: an item id is searched for depth first and
 * the entry found is fired. Where two locks are needed, the structure lock comes before a menu's
 * items_mutex_, and none is held while showers, channels or actions run.
 */
#include "plugins/menu/menu_entry.h"

#include <unordered_set>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <iterator>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace keymoor::plugins {

namespace {

// Everything a page made shown somewhere, with whoever shows it. Process-wide because an entry
// may sit in menus shown by several owners (window menu bars, tray icons) at once.
class Showings {
 public:
  // The menu is held weakly, so showing it somewhere does not keep it alive.
  struct Showing {
    std::weak_ptr<const MenuContainer> menu;
    MenuShower shower;
  };

  // Expired records are swept on each addition, so showing and hiding menus over and over does not
  // grow the list. The shower is not called for the menu as it stands; it first hears of the next
  // change.
  std::shared_ptr<Showing> add(std::weak_ptr<const MenuContainer> menu, MenuShower shower) {
    auto showing = std::make_shared<Showing>(Showing{std::move(menu), std::move(shower)});
    std::lock_guard lock(mutex_);
    std::erase_if(showings_, [](const auto& held) { return held.expired(); });
    showings_.push_back(showing);
    return showing;
  }

  void changed(const MenuEntry& entry) {
    // Strong references are gathered under the lock and used after it. A shower may then call
    // add() without locking mutex_ twice, and each Showing outlives its call even if its owner
    // lets go meanwhile.
    std::vector<std::shared_ptr<Showing>> live;
    {
      std::lock_guard lock(mutex_);
      for (const auto& held : showings_) {
        if (auto showing = held.lock()) live.push_back(std::move(showing));
      }
    }
    for (const auto& showing : live) {
      std::shared_ptr<const MenuContainer> menu = showing->menu.lock();
      if (!menu) continue;
      // contains() does not count a menu as part of itself, so a change to the shown menu's own
      // entry needs the comparison. A menu that holds the entry in several places is still sent
      // once per showing.
      if (static_cast<const MenuEntry*>(menu.get()) == &entry || menu->contains(entry)) {
        showing->shower(menu->description());
      }
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<Showing>> showings_;
};

Showings& showings() {
  // Made on the first call; the language guarantees that concurrent first calls make only one.
  static Showings instance;
  return instance;
}

// Held while an insertion is checked and made, and while a removal is made, so that two
// insertions on two threads can neither close a loop between them nor together nest menus
// deeper than either alone would. It also guards every menu's list of holders.
std::mutex& structure_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::string next_menu_id() {
  // The increment is atomic and its own result is used, so two threads cannot get the same number.
  // The first id is "1".
  static std::atomic<std::uint64_t> counter{0};
  return std::to_string(++counter);
}

// ---------------------------------------------------------------------------------------------
// MenuEntry

MenuEntry::MenuEntry(MenuKind kind, std::string id, EntrySettings settings,
                     std::optional<PredefinedItem> predefined, EntryAction action,
                     support::QuotaShare counted)
    : kind_(kind),
      id_(std::move(id)),
      predefined_(predefined),
      action_(std::move(action)),
      counted_(std::move(counted)),
      settings_(std::move(settings)) {}

// A null channel ends the reports, since fire() sends only when one is set.
void MenuEntry::set_channel(std::shared_ptr<bridge::PageChannel> channel) {
  std::shared_ptr<bridge::PageChannel> before;
  {
    std::lock_guard lock(mutex_);
    before = std::exchange(channel_, std::move(channel));
  }
  // `before` says its goodbye to the page here, outside the lock.
}

// The common path of the setters. kind_ is const and is tested without the lock; a kind that lacks
// the setting fails with nothing written or sent. changed() waits until mutex_ is free, because
// describing this entry for a shown menu locks mutex_ again and std::mutex is not recursive. Menus
// are sent again even when the new value equals the old one.
template <class Write>
Status MenuEntry::update(MenuSetting setting, Write write) {
  if (!kind_has_setting(kind_, setting)) return fail(std::string(kUnexpectedMenuKind));
  {
    std::lock_guard lock(mutex_);
    write(settings_);
  }
  changed();
  return {};
}

Result<std::string> MenuEntry::text() const {
  if (!kind_has_setting(kind_, MenuSetting::Text)) return fail(std::string(kUnexpectedMenuKind));
  std::lock_guard lock(mutex_);
  return settings_.text;
}

Status MenuEntry::set_text(std::string text) {
  return update(MenuSetting::Text,
                [&text](EntrySettings& settings) { settings.text = std::move(text); });
}

Result<bool> MenuEntry::is_enabled() const {
  if (!kind_has_setting(kind_, MenuSetting::Enabled)) {
    return fail(std::string(kUnexpectedMenuKind));
  }
  std::lock_guard lock(mutex_);
  return settings_.enabled;
}

Status MenuEntry::set_enabled(bool enabled) {
  return update(MenuSetting::Enabled,
                [enabled](EntrySettings& settings) { settings.enabled = enabled; });
}

// An empty optional takes the accelerator away.
Status MenuEntry::set_accelerator(std::optional<std::string> accelerator) {
  return update(MenuSetting::Accelerator, [&accelerator](EntrySettings& settings) {
    settings.accelerator = std::move(accelerator);
  });
}

Result<bool> MenuEntry::is_checked() const {
  if (!kind_has_setting(kind_, MenuSetting::Checked)) {
    return fail(std::string(kUnexpectedMenuKind));
  }
  std::lock_guard lock(mutex_);
  return settings_.checked;
}

Status MenuEntry::set_checked(bool checked) {
  return update(MenuSetting::Checked,
                [checked](EntrySettings& settings) { settings.checked = checked; });
}

Status MenuEntry::set_icon(std::shared_ptr<const Image> icon) {
  return update(MenuSetting::Icon, [this, &icon](EntrySettings& settings) {
    // The old image is moved aside before it is overwritten, under the same lock that describe()
    // holds while it takes the view. It then stays until the entry itself goes.
    if (settings.icon) retired_icons_.push_back(std::move(settings.icon));
    settings.icon = std::move(icon);
  });
}

// The settings are read under one hold of mutex_, so text, state and check mark belong together.
// id_ and kind_ never change and need no lock.
platform::MenuItem MenuEntry::describe() const {
  using platform::MenuItemKind;
  platform::MenuItem item;
  item.id = id_;
  std::lock_guard lock(mutex_);
  item.text = settings_.text;
  item.enabled = settings_.enabled;
  item.accelerator = settings_.accelerator;
  switch (kind_) {
    // The items inside are not described here; MenuContainer::describe_within adds them as
    // children.
    case MenuKind::Menu:
    case MenuKind::Submenu:
      item.kind = MenuItemKind::Submenu;
      break;
    case MenuKind::MenuItem:
      item.kind = MenuItemKind::Normal;
      break;
    case MenuKind::Check:
      item.kind = MenuItemKind::Check;
      item.checked = settings_.checked;
      break;
    case MenuKind::Icon:
      item.kind = MenuItemKind::Normal;
      if (settings_.icon) item.icon = settings_.icon->view();
      break;
    case MenuKind::Predefined:
      // An empty predefined_ compares unequal to Separator, so such an entry comes out as a normal
      // item with its role left at the default.
      item.kind =
          predefined_ == PredefinedItem::Separator ? MenuItemKind::Separator : MenuItemKind::Normal;
      if (predefined_) item.role = predefined_role(*predefined_);
      break;
  }
  return item;
}

// The flip and the copy of the channel happen under the lock, the rest without it, in a fixed
// order: shown menus are sent again, the page hears the id, the action runs. The copied pointer
// keeps the channel alive if set_channel() replaces it meanwhile. An entry with the id open sends
// "open", quotes included, as the id goes out as JSON text.
void MenuEntry::fire(std::optional<std::string_view> window) {
  std::shared_ptr<bridge::PageChannel> channel;
  bool flipped = false;
  {
    std::lock_guard lock(mutex_);
    if (kind_ == MenuKind::Check) {
      settings_.checked = !settings_.checked;
      flipped = true;
    }
    channel = channel_;
  }
  // Native check items flip themselves as they are clicked; the menu is re-sent so that what
  // pages read and what the user sees stay the same.
  if (flipped) changed();
  if (channel) channel->send(nlohmann::json(id_).dump());
  if (action_) action_(window);
}

void MenuEntry::changed() const { showings().changed(*this); }

// ---------------------------------------------------------------------------------------------
// MenuContainer

// What one check of the structure has learnt: the menus it met, with the levels found beyond
// each (a menu held or holding along several paths is measured once), and the holders it
// reached through weak records, kept so that none is destroyed while the structure lock is held.
struct MenuContainer::Walk {
  // Doubles as the set of menus the walked one sits in, itself included, which insert_quietly
  // consults to refuse loops.
  std::unordered_map<const MenuContainer*, int> above;
  std::unordered_map<const MenuContainer*, int> below;
  std::vector<std::shared_ptr<const MenuContainer>> kept;
};

MenuContainer::MenuContainer(MenuKind kind, std::string id, EntrySettings settings,
                             support::QuotaShare counted, support::QuotaShare places)
    : MenuEntry(kind, std::move(id), std::move(settings), std::nullopt, {}, std::move(counted)),
      places_(std::move(places)) {}

// Both walks recurse once a level; the limit that insert keeps bounds them.
int MenuContainer::levels_above(Walk& walk) const {
  // A menu reached along two paths is answered from the map. For a submenu held by a Menu directly
  // and also through another submenu of that Menu, the paths give 1 and 2, and the longer one
  // counts.
  if (auto known = walk.above.find(this); known != walk.above.end()) return known->second;
  int levels = 0;
  for (const auto& record : holders_) {
    std::shared_ptr<const MenuContainer> holder = record.lock();
    // The record of a menu that is gone adds no level.
    if (!holder) continue;
    levels = std::max(levels, 1 + holder->levels_above(walk));
    walk.kept.push_back(std::move(holder));
  }
  walk.above.emplace(this, levels);
  return levels;
}

int MenuContainer::levels_below(Walk& walk) const {
  if (auto known = walk.below.find(this); known != walk.below.end()) return known->second;
  int levels = 0;
  for (const auto& entry : items()) {
    // Only containers lengthen a chain: a submenu of leaves gives 0, and one that holds such a
    // submenu gives 1.
    if (const auto* inner = dynamic_cast<const MenuContainer*>(entry.get())) {
      levels = std::max(levels, 1 + inner->levels_below(walk));
    }
  }
  walk.below.emplace(this, levels);
  return levels;
}

void MenuContainer::add_holder(const MenuContainer& holder) {
  constexpr std::size_t kFewHolders = 16;
  // Before any sweep the limit is 16 records. If that sweep leaves 12, the next comes at 24; if it
  // leaves 3, at 16 again, so a short list is not swept on every call.
  if (holders_.size() >= std::max(kFewHolders, 2 * holders_swept_at_)) {
    std::erase_if(holders_, [](const auto& record) { return record.expired(); });
    holders_swept_at_ = holders_.size();
  }
  holders_.push_back(holder.weak_from_this());
}

void MenuContainer::drop_holder(const MenuContainer& holder) {
  // Records are matched by the ownership they share with holder, which owner_before compares
  // without locking them. Only one match is erased, as holder may have this submenu at further
  // places.
  const std::weak_ptr<const MenuContainer> gone = holder.weak_from_this();
  auto same = std::find_if(holders_.begin(), holders_.end(), [&gone](const auto& record) {
    return !record.owner_before(gone) && !gone.owner_before(record);
  });
  if (same != holders_.end()) holders_.erase(same);
  std::erase_if(holders_, [](const auto& record) { return record.expired(); });
}

// Returns a copy, so callers walk it without items_mutex_ held, and its shared pointers keep each
// entry alive even if it is removed during the walk.
std::vector<std::shared_ptr<MenuEntry>> MenuContainer::items() const {
  std::lock_guard lock(items_mutex_);
  return items_;
}

Status MenuContainer::insert(std::size_t position,
                             std::vector<std::shared_ptr<MenuEntry>> entries) {
  if (Status inserted = insert_quietly(position, std::move(entries)); !inserted) return inserted;
  // Runs after insert_quietly has released its locks, since searching and describing this menu
  // takes items_mutex_ again.
  changed();
  return {};
}

Status MenuContainer::fill(std::vector<std::shared_ptr<MenuEntry>> entries) {
  return insert_quietly(0, std::move(entries));
}

Status MenuContainer::insert_quietly(std::size_t position,
                                     std::vector<std::shared_ptr<MenuEntry>> entries) {
  // Items know their menus through weak pointers; one that no shared pointer owns would go
  // unseen, and the chains through it unmeasured.
  assert(!weak_from_this().expired());
  // Declared outside the locked block, so the holders it keeps are let go after the structure
  // lock.
  Walk walk;
  {
    std::lock_guard structure(structure_mutex());
    // Every menu that holds this one, at any depth, is met here: those are what a submenu put
    // in would end up inside of, and the deepest of them sets how deep this one sits.
    const int depth = levels_above(walk);
    // Every entry is checked before the first is linked in, so a refusal leaves the menu as it
    // was. The entries become siblings and add nothing to each other's depth, so each can be
    // measured alone.
    for (const auto& entry : entries) {
      if (entry->kind() == MenuKind::Menu) return fail(std::string(kUnexpectedMenuKind));
      const auto* inner = dynamic_cast<const MenuContainer*>(entry.get());
      if (inner == nullptr) continue;
      // If A holds B and A is now put into B, the walk up from B has recorded both B and A, so A
      // is refused. B put into B is caught the same way.
      if (walk.above.contains(inner)) return fail(std::string(kMenuInsideItself));
      // With this menu 30 levels down, a submenu that holds one more level gives 30 + 1 + 1 = 32
      // and is accepted; one that holds two gives 33 and is refused.
      if (depth + 1 + inner->levels_below(walk) > kMaxMenuNesting) {
        return fail(std::string(kMenuTooDeep));
      }
    }
    // The last step that can refuse and the first with an effect: no error is returned after it,
    // so the units stay in step with the entries.
    if (Status room = places_.grow(entries.size()); !room) return room;
    for (const auto& entry : entries) {
      // A submenu listed twice gets two records, because each later removal drops one.
      if (auto* inner = dynamic_cast<MenuContainer*>(entry.get())) inner->add_holder(*this);
    }
    std::lock_guard lock(items_mutex_);
    // A position past the end is clamped: 10 in a menu of three entries becomes 3.
    const auto at = items_.begin() + static_cast<std::ptrdiff_t>(std::min(position, items_.size()));
    items_.insert(at, std::make_move_iterator(entries.begin()),
                  std::make_move_iterator(entries.end()));
  }
  return {};
}

bool MenuContainer::remove(const MenuEntry& entry) {
  // Takes over the menu's reference, so that if it is the last one the entry is destroyed only
  // after both locks are free.
  std::shared_ptr<MenuEntry> removed;
  {
    std::lock_guard structure(structure_mutex());
    {
      std::lock_guard lock(items_mutex_);
      auto it = std::find_if(items_.begin(), items_.end(),
                             [&entry](const auto& item) { return item.get() == &entry; });
      // Also the answer for an entry that sits only in a submenu further down; nothing changes and
      // no menu is sent again.
      if (it == items_.end()) return false;
      removed = std::move(*it);
      items_.erase(it);
    }
    places_.shrink(1);
    if (auto* inner = dynamic_cast<MenuContainer*>(removed.get())) inner->drop_holder(*this);
  }
  // Shown menus are looked up through this menu, as the removed entry may no longer lead to them.
  changed();
  return true;
}

std::shared_ptr<MenuEntry> MenuContainer::remove_at(std::size_t position) {
  std::shared_ptr<MenuEntry> removed;
  {
    std::lock_guard structure(structure_mutex());
    {
      std::lock_guard lock(items_mutex_);
      // Unlike in insert(), the position is not clamped: in a menu of three entries, 3 gives null
      // and nothing is sent again.
      if (position >= items_.size()) return nullptr;
      const auto it = items_.begin() + static_cast<std::ptrdiff_t>(position);
      removed = std::move(*it);
      items_.erase(it);
    }
    places_.shrink(1);
    if (auto* inner = dynamic_cast<MenuContainer*>(removed.get())) inner->drop_holder(*this);
  }
  changed();
  return removed;
}

void MenuContainer::activate_from(std::string_view item_id,
                                  std::optional<std::string_view> window) {
  // An id that matches nothing is passed over silently. The shared pointer keeps the entry alive
  // through fire(), even if it is taken out of the menu meanwhile.
  if (std::shared_ptr<MenuEntry> entry = find_inside(item_id)) entry->fire(window);
}

// One submenu may sit many times in the next, so the tree a menu stands for can be far larger
// than the objects behind it: walks visit each menu once, and a description stops after
// kMaxDescribedEntries entries.

platform::MenuItem MenuContainer::describe() const {
  std::size_t budget = kMaxDescribedEntries;
  return describe_within(budget);
}

platform::MenuItem MenuContainer::describe_within(std::size_t& budget) const {
  // The qualified call bypasses the override and yields this menu's own fields. It has released
  // mutex_ by the time the children are described.
  platform::MenuItem item = MenuEntry::describe();
  item.children = describe_items(budget);
  return item;
}

// The budget is shared by reference across the whole tree and spent in display order. With 3 left,
// a submenu of two items takes 1 and its items 2, so an entry after it is left out. A submenu
// reached with the last unit is described without children.
std::vector<platform::MenuItem> MenuContainer::describe_items(std::size_t& budget) const {
  std::vector<platform::MenuItem> described;
  for (const auto& entry : items()) {
    if (budget == 0) break;
    --budget;
    if (const auto* inner = dynamic_cast<const MenuContainer*>(entry.get())) {
      described.push_back(inner->describe_within(budget));
    } else {
      described.push_back(entry->describe());
    }
  }
  return described;
}

std::shared_ptr<MenuEntry> MenuContainer::find_inside(std::string_view id) const {
  std::unordered_set<const MenuContainer*> seen;
  return find_within(id, seen);
}

std::shared_ptr<MenuEntry> MenuContainer::find_within(
    std::string_view id, std::unordered_set<const MenuContainer*>& seen) const {
  if (!seen.insert(this).second) return nullptr;  // searched already, without a match
  for (const auto& entry : items()) {
    // A submenu is compared before its contents, so where ids repeat, the first entry met in this
    // order wins.
    if (entry->item_id() == id) return entry;
    if (const auto* inner = dynamic_cast<const MenuContainer*>(entry.get())) {
      if (auto found = inner->find_within(id, seen)) return found;
    }
  }
  return nullptr;
}

bool MenuContainer::contains(const MenuEntry& entry) const {
  std::unordered_set<const MenuContainer*> seen;
  return contains_within(entry, seen);
}

bool MenuContainer::contains_within(const MenuEntry& entry,
                                    std::unordered_set<const MenuContainer*>& seen) const {
  if (!seen.insert(this).second) return false;
  for (const auto& item : items()) {
    // Compares addresses rather than ids, since ids may repeat.
    if (item.get() == &entry) return true;
    const auto* inner = dynamic_cast<const MenuContainer*>(item.get());
    if (inner != nullptr && inner->contains_within(entry, seen)) return true;
  }
  return false;
}

platform::MenuDescription MenuContainer::description() const {
  std::size_t budget = kMaxDescribedEntries;
  platform::MenuDescription menu;
  menu.items = describe_items(budget);
  return menu;
}

// Without a window label, an action that needs a window, such as Maximize, does nothing.
void MenuContainer::activate(std::string_view item_id) { activate_from(item_id, std::nullopt); }

// The caller must hold the result for as long as the menu is shown: the registry keeps only a weak
// pointer, so dropping the result ends the updates.
std::shared_ptr<void> MenuContainer::keep_shown(MenuShower shower) {
  return showings().add(weak_from_this(), std::move(shower));
}

// ---------------------------------------------------------------------------------------------
// Lookups

Result<std::shared_ptr<MenuEntry>> find_entry(const app::ResourceTable& table, app::ResourceId rid,
                                              std::optional<MenuKind> kind) {
  Result<std::shared_ptr<app::Resource>> found = table.get(rid);
  if (!found) return std::unexpected(found.error());
  // Resource and MenuEntry are separate bases of the menu classes, so only a run-time cast leads
  // from one to the other. It gives null for a resource that is no menu object.
  auto entry = std::dynamic_pointer_cast<MenuEntry>(*found);
  if (!entry || (kind && entry->kind() != *kind)) return fail(std::string(kUnexpectedMenuKind));
  return entry;
}

Result<std::shared_ptr<MenuContainer>> find_container(const app::ResourceTable& table,
                                                      app::ResourceId rid, MenuKind kind) {
  Result<std::shared_ptr<MenuEntry>> entry = find_entry(table, rid, kind);
  if (!entry) return std::unexpected(entry.error());
  auto container = std::dynamic_pointer_cast<MenuContainer>(*entry);
  // Reached when the caller asks for a kind that holds no items and the entry is of that kind:
  // find_entry accepts it, the cast does not.
  if (!container) return fail(std::string(kUnexpectedMenuKind));
  return container;
}

// A null entry gives a null resource.
std::shared_ptr<app::Resource> as_resource(const std::shared_ptr<MenuEntry>& entry) {
  return std::dynamic_pointer_cast<app::Resource>(entry);
}

}  // namespace keymoor::plugins
