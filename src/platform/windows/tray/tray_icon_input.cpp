#include "platform/windows/tray/notify_icon.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/windows/system/os_error.h"

// The hidden window of a tray icon and what the notification area tells it: the mouse on the
// icon becomes tray events and opens the menu; a re-created notification area gets the icon
// back.
namespace keymoor::platform::windows {
namespace {

// Broadcast to every top-level window when Explorer has made a new task bar.
UINT taskbar_created_message() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

using GetRectFunction = HRESULT(WINAPI*)(const NOTIFYICONIDENTIFIER*, RECT*);

// Looked up rather than imported, so that a shell32 without it costs the events their icon
// rectangle and nothing else.
GetRectFunction get_rect_function() {
  static const GetRectFunction function = []() -> GetRectFunction {
    HMODULE shell = GetModuleHandleW(L"shell32.dll");
    if (shell == nullptr) return nullptr;
    FARPROC found = GetProcAddress(shell, "Shell_NotifyIconGetRect");
    return reinterpret_cast<GetRectFunction>(reinterpret_cast<void (*)()>(found));
  }();
  return function;
}

POINT pointer() {
  POINT at{};
  GetCursorPos(&at);
  return at;
}

PhysicalRect physical(const RECT& rect) {
  return {{rect.left, rect.top},
          {static_cast<std::uint32_t>(std::max(0L, rect.right - rect.left)),
           static_cast<std::uint32_t>(std::max(0L, rect.bottom - rect.top))}};
}

}  // namespace

Status NotifyIcon::register_window_class() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  if (GetClassInfoExW(instance, kTrayWindowClass, &existing)) return {};
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &NotifyIcon::window_proc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kTrayWindowClass;
  if (RegisterClassExW(&window_class) == 0) return std::unexpected(last_os_error());
  return {};
}

Status NotifyIcon::create_window() {
  if (Status registered = register_window_class(); !registered) return registered;
  // A tool window, never shown: should anything show it, it gets no task bar button.
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kTrayWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, GetModuleHandleW(nullptr), this);
  if (window_ == nullptr) return std::unexpected(last_os_error());
  // An elevated process hears the broadcast only when it lets it in. Without it the icon
  // would just not come back after Explorer restarts, so a refusal changes nothing else.
  if (const UINT message = taskbar_created_message(); message != 0) {
    ChangeWindowMessageFilterEx(window_, message, MSGFLT_ALLOW, nullptr);
  }
  return {};
}

LRESULT CALLBACK NotifyIcon::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* self = reinterpret_cast<NotifyIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr) {
    if (const std::optional<LRESULT> handled = self->on_message(message, wparam, lparam)) {
      return *handled;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

std::optional<LRESULT> NotifyIcon::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kTrayCallbackMessage) {
    // With NOTIFYICON_VERSION_4: the event in LOWORD(lParam), the icon's number in HIWORD and
    // the event's anchor on the screen in wParam.
    if (HIWORD(lparam) == kTrayIconId) on_notify(LOWORD(lparam), wparam);
    return 0;
  }
  if (message == WM_TIMER && wparam == kLeaveTimer) {
    on_leave_timer();
    return 0;
  }
  if (message == WM_TIMER && wparam == kAddTimer) {
    on_add_timer();
    return 0;
  }
  if (const UINT taskbar_created = taskbar_created_message();
      taskbar_created != 0 && message == taskbar_created) {
    on_taskbar_created();
    return 0;
  }
  return std::nullopt;
}

// One click must open one menu. A right click arrives as WM_RBUTTONDOWN, WM_RBUTTONUP and
// WM_CONTEXTMENU, a left one as WM_LBUTTONDOWN, WM_LBUTTONUP and NIN_SELECT: the menu opens on
// the button going down, and the messages that follow the button going up open nothing. Only
// a WM_CONTEXTMENU that follows no right button comes from the keyboard (the menu key, or
// Shift+F10 on the focused icon) and opens the menu. NIN_KEYSELECT (Enter or Space on the
// icon) stands for a left click that has no button to report, and is left alone like
// NIN_SELECT. While a menu is open no other one opens: the messages of the click that opened
// it arrive from within its loop.
void NotifyIcon::on_notify(UINT event, WPARAM anchor) {
  switch (event) {
    case WM_MOUSEMOVE: return on_pointer_moved();
    case WM_LBUTTONDOWN: return on_button(MouseButton::Left, ButtonState::Down);
    case WM_LBUTTONUP: return on_button(MouseButton::Left, ButtonState::Up);
    case WM_RBUTTONDOWN: return on_button(MouseButton::Right, ButtonState::Down);
    case WM_RBUTTONUP: return on_button(MouseButton::Right, ButtonState::Up);
    case WM_MBUTTONDOWN: return on_button(MouseButton::Middle, ButtonState::Down);
    case WM_MBUTTONUP: return on_button(MouseButton::Middle, ButtonState::Up);
    case WM_LBUTTONDBLCLK:
      return report(TrayEvent::Kind::DoubleClick, MouseButton::Left, ButtonState::Down);
    case WM_RBUTTONDBLCLK:
      return report(TrayEvent::Kind::DoubleClick, MouseButton::Right, ButtonState::Down);
    case WM_MBUTTONDBLCLK:
      return report(TrayEvent::Kind::DoubleClick, MouseButton::Middle, ButtonState::Down);
    case WM_CONTEXTMENU:
      if (!std::exchange(context_menu_follows_, false)) open_menu(Opening::Keyboard, anchor);
      return;
    default: return;
  }
}

void NotifyIcon::on_button(MouseButton button, ButtonState state) {
  context_menu_follows_ = button == MouseButton::Right && state == ButtonState::Up;
  const std::weak_ptr<bool> alive = alive_;
  report(TrayEvent::Kind::Click, button, state);
  if (alive.expired() || state != ButtonState::Down) return;
  if (button == MouseButton::Right ||
      (button == MouseButton::Left && description_.menu_on_left_click)) {
    open_menu(Opening::Mouse);
  }
}

void NotifyIcon::on_pointer_moved() {
  const bool entered = !pointer_inside_;
  if (entered) {
    pointer_inside_ = true;
    entered_at_ = pointer();
  }
  // Every move starts the countdown again; the timer then repeats until the pointer is gone.
  SetTimer(window_, kLeaveTimer, kLeaveCheckMilliseconds, nullptr);
  report(entered ? TrayEvent::Kind::Enter : TrayEvent::Kind::Move, MouseButton::Left,
         ButtonState::Up);
}

void NotifyIcon::on_leave_timer() {
  if (pointer_inside_ && pointer_over_icon(pointer())) return;
  KillTimer(window_, kLeaveTimer);
  if (!std::exchange(pointer_inside_, false)) return;
  report(TrayEvent::Kind::Leave, MouseButton::Left, ButtonState::Up);
}

bool NotifyIcon::pointer_over_icon(POINT at) const {
  if (const std::optional<RECT> rect = icon_rect()) return PtInRect(&*rect, at) != FALSE;
  // Without the icon's rectangle: over the icon while within an icon's width of where the
  // pointer came in. Wine 8 exports Shell_NotifyIconGetRect but it never finds an icon, so
  // under Wine this decides, and the rectangle only on Windows.
  const int reach = GetSystemMetrics(SM_CXSMICON);
  return std::abs(at.x - entered_at_.x) < reach && std::abs(at.y - entered_at_.y) < reach;
}

std::optional<RECT> NotifyIcon::icon_rect() const {
  const GetRectFunction get_rect = get_rect_function();
  if (get_rect == nullptr || !added_) return std::nullopt;
  NOTIFYICONIDENTIFIER icon{};
  icon.cbSize = sizeof(icon);
  icon.hWnd = window_;
  icon.uID = kTrayIconId;
  RECT rect{};
  if (FAILED(get_rect(&icon, &rect))) return std::nullopt;
  return rect;
}

void NotifyIcon::report(TrayEvent::Kind kind, MouseButton button, ButtonState state) {
  if (!description_.on_event) return;
  TrayEvent event;
  event.kind = kind;
  event.button = button;
  event.state = state;
  event.id = description_.id;
  const POINT at = pointer();
  event.pointer = {at.x, at.y};
  if (const std::optional<RECT> rect = icon_rect()) event.icon_rect = physical(*rect);
  // The handler may destroy this icon and with it the function being called.
  const std::function<void(const TrayEvent&)> handler = description_.on_event;
  handler(event);
}

// From the keyboard the pointer may be anywhere: the icon's centre, where the shell knows it,
// else the anchor the shell sent with the message (the icon, on Windows).
POINT NotifyIcon::menu_anchor(Opening opening, WPARAM anchor) const {
  if (opening == Opening::Mouse) return pointer();
  if (const std::optional<RECT> rect = icon_rect()) {
    return {rect->left + (rect->right - rect->left) / 2, rect->top + (rect->bottom - rect->top) / 2};
  }
  const auto packed = static_cast<LPARAM>(anchor);
  return {GET_X_LPARAM(packed), GET_Y_LPARAM(packed)};
}

void NotifyIcon::open_menu(Opening opening, WPARAM anchor) {
  if (menu_ == nullptr || tracking_menu_) return;
  const std::shared_ptr<NativeMenu> menu = menu_;
  const std::weak_ptr<bool> alive = alive_;
  tracking_menu_ = true;
  // Bottom edge at the anchor, so the menu rises from the task bar. Either button picks: the
  // right one opened it as often as the left.
  const NativeMenu::Command* picked = track_popup_menu(*menu, window_, menu_anchor(opening, anchor),
                                                       TPM_BOTTOMALIGN | TPM_RIGHTBUTTON);
  if (alive.expired()) return;  // destroyed by a task that ran while the menu was open
  tracking_menu_ = false;
  if (picked == nullptr) {
    // The keyboard's user goes on among the icons. A pick leaves the focus to what it opened.
    if (opening == Opening::Keyboard && added_) {
      NOTIFYICONDATAW data = notify_data(0);
      (void)notify(NIM_SETFOCUS, data);  // a shell that keeps the focus elsewhere changes nothing
    }
    return;
  }
  const std::string item_id = picked->item_id;
  const MenuHandler handler = description_.on_menu;
  if (handler) handler(item_id);
}

}  // namespace keymoor::platform::windows
