#pragma once

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.h"
#include "platform/windows/menus/menus.h"

namespace keymoor::platform::windows {

// The class of the hidden windows that receive the notification area's messages for an icon;
// tools and tests find those windows by it.
inline constexpr wchar_t kTrayWindowClass[] = L"KeymoorTrayIcon";
// An icon's number within its window. Every icon has a window of its own, so one number does.
inline constexpr UINT kTrayIconId = 1;
// What the notification area sends an icon's window for the icon's input.
inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;

// Shell_NotifyIconW, or what a test puts in its place to play a notification area that is not
// there yet.
using NotifyFunction = BOOL(WINAPI*)(DWORD action, PNOTIFYICONDATAW data);

// One icon in the notification area (Shell_NotifyIconW, NOTIFYICON_VERSION_4) with its hidden
// callback window. The window is an ordinary top-level window that is never shown rather than
// a message-only one, because the icon's menu needs an owner that can be the foreground window.
//
// Windows notification areas show no title: the title is kept and changes nothing. While the
// icon is hidden it is out of the notification area altogether (NIM_DELETE); changes made
// meanwhile show when it comes back.
//
// A notification area that refuses the icon when it is made (at logon Explorer may not have
// made one yet) does not fail the creation: the icon is added when the area announces itself
// ("TaskbarCreated") or, for a shell that does not, on the timed attempts of the first minute
// (after 1, 2, 4, 8, 16 and 32 s). Until then the program runs without an icon.
class NotifyIcon final : public TrayIcon {
 public:
  static Result<std::unique_ptr<NotifyIcon>> create(TrayDescription description,
                                                    NotifyFunction shell = &Shell_NotifyIconW);
  // Takes the icon out of the notification area and destroys the window, icon and menu. Safe
  // from within the icon's own handlers and while its menu is open.
  ~NotifyIcon() override;
  NotifyIcon(const NotifyIcon&) = delete;
  NotifyIcon& operator=(const NotifyIcon&) = delete;

  // TrayIcon:
  const std::string& id() const override { return description_.id; }
  Status set_icon(std::optional<ImageView> icon) override;
  Status set_tooltip(std::optional<std::string_view> tooltip) override;
  Status set_title(std::optional<std::string_view> title) override;
  Status set_menu(std::optional<MenuDescription> menu) override;
  Status set_visible(bool visible) override;
  Status set_menu_on_left_click(bool on_left) override;

 private:
  // Checks, while the pointer is over the icon, whether it has left; the notification area
  // reports moves over an icon but not the pointer leaving it.
  static constexpr UINT_PTR kLeaveTimer = 1;
  static constexpr UINT kLeaveCheckMilliseconds = 15;
  // Adds the icon that the notification area refused, at growing intervals.
  static constexpr UINT_PTR kAddTimer = 2;
  static constexpr UINT kFirstAddRetryMilliseconds = 1000;
  static constexpr UINT kLastAddRetryMilliseconds = 32000;

  NotifyIcon(TrayDescription description, NotifyFunction shell);

  // The notification area (tray_icon.cpp).
  BOOL notify(DWORD action, NOTIFYICONDATAW& data) const;
  NOTIFYICONDATAW notify_data(UINT flags) const;
  Status add();
  Status remove();
  Status modify(UINT flags);
  void add_later(UINT delay_milliseconds);
  void on_add_timer();
  void on_taskbar_created();

  // The callback window and the input it receives (tray_icon_input.cpp).
  static Status register_window_class();
  Status create_window();
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  std::optional<LRESULT> on_message(UINT message, WPARAM wparam, LPARAM lparam);
  void on_notify(UINT event, WPARAM anchor);
  void on_button(MouseButton button, ButtonState state);
  void on_pointer_moved();
  void on_leave_timer();
  bool pointer_over_icon(POINT at) const;
  std::optional<RECT> icon_rect() const;
  void report(TrayEvent::Kind kind, MouseButton button, ButtonState state);
  // From the keyboard the menu opens at the icon and hands the focus back to the notification
  // area when it closes with nothing picked; from the mouse it opens at the pointer.
  enum class Opening { Mouse, Keyboard };
  POINT menu_anchor(Opening opening, WPARAM anchor) const;
  void open_menu(Opening opening, WPARAM anchor = 0);

  // Without icon: the view's pixels belong to the caller, and menu: built into menu_.
  TrayDescription description_;
  NotifyFunction notify_;
  HWND window_ = nullptr;
  HICON icon_ = nullptr;
  std::wstring tooltip_;  // cut to what the notification area takes
  // Shared with an open menu, which set_menu must not pull away from under the user.
  std::shared_ptr<NativeMenu> menu_;
  bool visible_ = true;
  bool added_ = false;  // the notification area has the icon
  UINT add_retry_milliseconds_ = 0;  // the wait before the next timed add; 0: none planned
  bool tracking_menu_ = false;
  bool pointer_inside_ = false;
  POINT entered_at_{};
  // A right button went up on the icon; the WM_CONTEXTMENU that follows belongs to that click.
  bool context_menu_follows_ = false;
  // Handlers may destroy this object; a weak copy taken before calling one says whether it did.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace keymoor::platform::windows
