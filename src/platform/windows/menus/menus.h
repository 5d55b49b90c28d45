#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace keymoor::platform::windows {

// A native menu (HMENU) built from a description. Each activatable item gets a command id of
// its own, from which the item's id and role are found again. Destroying the object destroys
// the menu and the bitmaps of its items; a menu bar must be taken off its window (SetMenu with
// no menu) first, because a window destroys the bar it still holds.
class NativeMenu {
 public:
  struct Command {
    std::string item_id;
    MenuRole role = MenuRole::None;
  };

  // `popup` builds a popup menu (tray, context menu) rather than a menu bar. Fails with the
  // system's error, having destroyed everything built so far.
  static Result<std::unique_ptr<NativeMenu>> build(const MenuDescription& menu, bool popup);
  ~NativeMenu();
  NativeMenu(const NativeMenu&) = delete;
  NativeMenu& operator=(const NativeMenu&) = delete;

  HMENU handle() const { return menu_; }
  // The item behind a WM_COMMAND / TrackPopupMenu command id; nullptr for an unknown id.
  const Command* command(UINT id) const;

 private:
  NativeMenu() = default;
  HMENU menu_ = nullptr;
  std::vector<Command> commands_;  // command id = index + first command id
  std::vector<HBITMAP> bitmaps_;
  friend class NativeMenuBuilder;
};

// Shows `menu` at the screen point `at` for `owner` (which becomes the foreground window first)
// and waits until the user picks an item or dismisses the menu. `flags` adds TPM_* alignment
// flags. Returns the picked item, or nullptr.
const NativeMenu::Command* track_popup_menu(const NativeMenu& menu, HWND owner, POINT at,
                                            UINT flags);

// "CmdOrCtrl+Shift+Q" → "Ctrl+Shift+Q": the text shown right of a menu item, after a tab.
std::string accelerator_text(std::string_view accelerator);

}  // namespace keymoor::platform::windows
