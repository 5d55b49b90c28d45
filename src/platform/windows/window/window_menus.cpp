#include <string>
#include <utility>

#include "platform/windows/system/os_error.h"
#include "platform/windows/window/window.h"

namespace keymoor::platform::windows {

Status Win32Window::popup_menu(MenuDescription menu, std::optional<PhysicalPosition> at,
                               MenuHandler handler) {
  if (Status alive = check_alive(); !alive) return alive;
  auto native = NativeMenu::build(menu, /*popup=*/true);
  if (!native) return std::unexpected(native.error());
  POINT where{};
  if (at) {
    where = {at->x, at->y};
    if (!ClientToScreen(window_, &where)) return std::unexpected(last_os_error());
  } else if (!GetCursorPos(&where)) {
    return std::unexpected(last_os_error());
  }
  // A modal loop: tasks and events keep running until the user picks or dismisses.
  const NativeMenu::Command* picked =
      track_popup_menu(**native, window_, where, TPM_LEFTALIGN | TPM_TOPALIGN);
  if (picked != nullptr && handler) handler(picked->item_id);
  return {};
}

Status Win32Window::set_menu(std::optional<MenuDescription> menu, MenuHandler handler) {
  if (Status alive = check_alive(); !alive) return alive;
  std::unique_ptr<NativeMenu> bar;
  if (menu) {
    auto built = NativeMenu::build(*menu, /*popup=*/false);
    if (!built) return std::unexpected(built.error());
    bar = std::move(*built);
  }
  // The new bar goes up before the old one is destroyed, so the window never shows a dead one.
  if (!SetMenu(window_, bar != nullptr ? bar->handle() : nullptr)) {
    return std::unexpected(last_os_error());
  }
  menu_bar_ = std::move(bar);
  menu_handler_ = std::move(handler);
  return {};
}

void Win32Window::on_menu_command(UINT id) {
  if (menu_bar_ == nullptr) return;
  const NativeMenu::Command* command = menu_bar_->command(id);
  if (command == nullptr) return;
  // Copies: the handler may replace the bar, and with it this command and the handler itself.
  const std::string item_id = command->item_id;
  const MenuHandler handler = menu_handler_;
  if (handler) handler(item_id);
}

}  // namespace keymoor::platform::windows
