#include "platform/windows/menus/menus.h"

#include <cstddef>
#include <utility>

#include "platform/windows/icons/icon.h"
#include "platform/windows/system/os_error.h"
#include "platform/windows/system/text.h"

namespace keymoor::platform::windows {
namespace {

// 0 is what TrackPopupMenu answers when nothing was picked, and WM_COMMAND carries a menu's
// command id in 16 bits, of which 0xF000 and above belong to the window menu's commands.
constexpr UINT kFirstCommandId = 1000;
constexpr UINT kLastCommandId = 0xEFFF;

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(std::string_view text, std::string_view lower_name) {
  if (text.size() != lower_name.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_lower(text[i]) != lower_name[i]) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A part of an accelerator as Windows menus spell it: the modifiers by their Windows names,
// a letter in capitals, anything else as written.
std::string shown_part(std::string_view part) {
  struct Modifier {
    std::string_view name;
    std::string_view shown;
  };
  static constexpr Modifier modifiers[] = {
      {"cmdorctrl", "Ctrl"}, {"commandorcontrol", "Ctrl"},
      {"ctrl", "Ctrl"},      {"control", "Ctrl"},
      {"alt", "Alt"},        {"option", "Alt"},
      {"shift", "Shift"},    {"super", "Win"},
      {"cmd", "Win"},        {"command", "Win"},
      {"meta", "Win"},
  };
  for (const Modifier& modifier : modifiers) {
    if (same_name(part, modifier.name)) return std::string(modifier.shown);
  }
  if (part.size() == 1) return std::string(1, ascii_upper(part.front()));
  return std::string(part);
}

}  // namespace

// Fills menus item by item. Everything it makes is owned by the NativeMenu from the moment it
// exists, so that a failure part-way leaves nothing behind once the menu object goes.
class NativeMenuBuilder {
 public:
  explicit NativeMenuBuilder(NativeMenu& menu) : menu_(menu) {}

  Status fill(HMENU target, const std::vector<MenuItem>& items) {
    UINT position = 0;
    for (const MenuItem& item : items) {
      if (Status added = append(target, position, item); !added) return added;
      ++position;
    }
    return {};
  }

 private:
  Status append(HMENU target, UINT position, const MenuItem& item) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    std::wstring text;
    HMENU submenu = nullptr;
    switch (item.kind) {
      case MenuItemKind::Separator:
        info.fMask = MIIM_FTYPE;
        info.fType = MFT_SEPARATOR;
        break;
      case MenuItemKind::Submenu: {
        submenu = CreatePopupMenu();
        if (submenu == nullptr) return std::unexpected(last_os_error());
        if (Status filled = fill(submenu, item.children); !filled) {
          DestroyMenu(submenu);
          return filled;
        }
        text = widen(item.text);
        info.fMask = MIIM_SUBMENU | MIIM_STRING | MIIM_STATE;
        info.hSubMenu = submenu;
        info.fState = item.enabled ? MFS_ENABLED : MFS_GRAYED;
        break;
      }
      case MenuItemKind::Normal:
      case MenuItemKind::Check: {
        Result<UINT> id = add_command(item);
        if (!id) return std::unexpected(id.error());
        text = widen(label(item));
        info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE;
        info.wID = *id;
        info.fState = item.enabled ? MFS_ENABLED : MFS_GRAYED;
        if (item.kind == MenuItemKind::Check && item.checked) info.fState |= MFS_CHECKED;
        if (item.kind == MenuItemKind::Normal && item.icon) {
          // An icon that cannot become a bitmap leaves the item without one, as a broken
          // image would on a web page.
          if (HBITMAP bitmap = create_menu_bitmap(*item.icon)) {
            menu_.bitmaps_.push_back(bitmap);
            info.fMask |= MIIM_BITMAP;
            info.hbmpItem = bitmap;
          }
        }
        break;
      }
    }
    if ((info.fMask & MIIM_STRING) != 0) info.dwTypeData = text.data();
    if (!InsertMenuItemW(target, position, TRUE, &info)) {
      Error error = last_os_error();
      // Until it is inserted, nothing else destroys the submenu.
      if (submenu != nullptr) DestroyMenu(submenu);
      return std::unexpected(std::move(error));
    }
    return {};
  }

  Result<UINT> add_command(const MenuItem& item) {
    const std::size_t index = menu_.commands_.size();
    if (index > kLastCommandId - kFirstCommandId) {
      return fail("a menu holds at most " + std::to_string(kLastCommandId - kFirstCommandId + 1) +
                  " items");
    }
    menu_.commands_.push_back({item.id, item.role});
    return kFirstCommandId + static_cast<UINT>(index);
  }

  static std::string label(const MenuItem& item) {
    if (!item.accelerator) return item.text;
    const std::string shown = accelerator_text(*item.accelerator);
    // Windows draws what follows a tab right-aligned, in the column of shortcuts.
    return shown.empty() ? item.text : item.text + "\t" + shown;
  }

  NativeMenu& menu_;
};

Result<std::unique_ptr<NativeMenu>> NativeMenu::build(const MenuDescription& menu, bool popup) {
  std::unique_ptr<NativeMenu> built(new NativeMenu);
  built->menu_ = popup ? CreatePopupMenu() : CreateMenu();
  if (built->menu_ == nullptr) return std::unexpected(last_os_error());
  NativeMenuBuilder builder(*built);
  if (Status filled = builder.fill(built->menu_, menu.items); !filled) {
    return std::unexpected(filled.error());
  }
  return built;
}

NativeMenu::~NativeMenu() {
  // Submenus go with the menu that holds them.
  if (menu_ != nullptr) DestroyMenu(menu_);
  for (HBITMAP bitmap : bitmaps_) DeleteObject(bitmap);
}

const NativeMenu::Command* NativeMenu::command(UINT id) const {
  if (id < kFirstCommandId || id - kFirstCommandId >= commands_.size()) return nullptr;
  return &commands_[id - kFirstCommandId];
}

const NativeMenu::Command* track_popup_menu(const NativeMenu& menu, HWND owner, POINT at,
                                            UINT flags) {
  // A menu whose owner is not the foreground window does not close when the user clicks
  // somewhere else.
  SetForegroundWindow(owner);
  const BOOL picked = TrackPopupMenu(menu.handle(), TPM_RETURNCMD | TPM_NONOTIFY | flags, at.x,
                                     at.y, 0, owner, nullptr);
  // Without a message after the menu, the next one opened from the notification area closes
  // at once on some versions of Windows.
  PostMessageW(owner, WM_NULL, 0, 0);
  if (picked <= 0) return nullptr;
  return menu.command(static_cast<UINT>(picked));
}

std::string accelerator_text(std::string_view accelerator) {
  std::string shown;
  std::size_t start = 0;
  while (start <= accelerator.size()) {
    std::size_t end = accelerator.find('+', start);
    // In "Ctrl++" the last "+" is the key itself.
    if (end == start && end + 1 == accelerator.size()) end = std::string_view::npos;
    const std::string_view part = trimmed(accelerator.substr(
        start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!part.empty()) {
      if (!shown.empty()) shown.push_back('+');
      shown += shown_part(part);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return shown;
}

}  // namespace keymoor::platform::windows
