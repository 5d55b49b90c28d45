#include <algorithm>
#include <cwchar>
#include <functional>
#include <utility>

#include "platform/windows/system/system_function.h"
#include "platform/windows/web_view/edge_web_view.h"
#include "platform/windows/window/dpi.h"
#include "platform/windows/window/theme.h"
#include "platform/windows/window/window.h"

// The window procedure. Handlers of the core run from here, on the main thread, and may call
// back into the window; the Destroyed handler may also delete it.
namespace keymoor::platform::windows {
namespace {

using EnableNonClientDpiScalingFunction = BOOL WINAPI(HWND window);

// Signed: a window left or above the primary monitor has negative coordinates.
PhysicalPosition position_from(LPARAM lparam) {
  return {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
}

PhysicalSize size_from(LPARAM lparam) { return {LOWORD(lparam), HIWORD(lparam)}; }

}  // namespace

LRESULT CALLBACK Win32Window::window_procedure(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    // Where the system knew per-monitor awareness only in its first form (Windows 10 1607) the
    // caption and borders follow the monitor's DPI only when asked, here; the frame sizes that
    // the window is built with assume they do. Later systems do it by themselves.
    static auto* scale_frame = system_function<EnableNonClientDpiScalingFunction>(
        L"user32.dll", "EnableNonClientDpiScaling");
    if (scale_frame != nullptr) scale_frame(window);
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return self->handle_message(window, message, wparam, lparam);
}

LRESULT Win32Window::handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO:
      on_min_max_info(*reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_CLOSE:
      on_close(window);
      return 0;
    case WM_DESTROY:
      on_destroy(window);  // the last use of this object
      return 0;
    case WM_SIZE: {
      if (web_view_) {
        RECT client{};
        GetClientRect(window, &client);
        web_view_->fit(client);
      }
      if (loading_line_) loading_line_->fit();
      WindowEvent event;
      event.kind = WindowEvent::Kind::Resized;
      event.size = size_from(lparam);
      emit(event);
      break;
    }
    case WM_MOVE: {
      if (web_view_) web_view_->parent_moved();
      WindowEvent event;
      event.kind = WindowEvent::Kind::Moved;
      event.position = position_from(lparam);
      emit(event);
      break;
    }
    case WM_ACTIVATE: {
      WindowEvent event;
      event.kind =
          LOWORD(wparam) == WA_INACTIVE ? WindowEvent::Kind::Blurred : WindowEvent::Kind::Focused;
      emit(event);
      break;  // the default handling gives the window the keyboard focus (WM_SETFOCUS)
    }
    case WM_SETFOCUS:
      // The page is what takes keys, not the frame around it.
      if (web_view_) web_view_->focus();
      return 0;
    case WM_DPICHANGED:
      on_dpi_changed(window, LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_SETTINGCHANGE:
      on_setting_changed(reinterpret_cast<const wchar_t*>(lparam));
      break;
    case WM_TIMER:
      if (wparam == kRetryTimer) {
        on_retry_timer();
        return 0;
      }
      break;
    case WM_COMMAND:
      // Menu bar items; accelerators (1) and controls (a window in lparam) are not this shell's.
      if (HIWORD(wparam) == 0 && lparam == 0) {
        on_menu_command(LOWORD(wparam));
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void Win32Window::emit(WindowEvent& event) {
  if (reporting_ && description_.on_event) description_.on_event(event);
}

void Win32Window::on_min_max_info(MINMAXINFO& limits) const {
  // While the window takes its described size the system's limit (about the screen's size)
  // must not cut it; the user's own resizing keeps the limit.
  limits.ptMaxTrackSize.x = std::max(limits.ptMaxTrackSize.x, wanted_outer_.cx);
  limits.ptMaxTrackSize.y = std::max(limits.ptMaxTrackSize.y, wanted_outer_.cy);
}

void Win32Window::on_close(HWND window) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::CloseRequested;
  emit(event);
  if (event.prevent_close) return;
  DestroyWindow(window);  // this object may be gone when it returns
}

void Win32Window::on_destroy(HWND window) {
  web_view_.reset();                            // while its parent window still exists
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);  // what follows (WM_NCDESTROY) is the system's
  window_ = nullptr;
  SetMenu(window, nullptr);  // the bar is menu_bar_'s to destroy
  if (!reporting_) return;   // CreateWindowExW failed: create() reports it
  // The handler leaves this object first: the core drops the object while handling the event.
  std::function<void(WindowEvent&)> on_event = std::move(description_.on_event);
  WindowEvent event;
  event.kind = WindowEvent::Kind::Destroyed;
  if (on_event) on_event(event);
}

void Win32Window::on_dpi_changed(HWND window, UINT dpi, const RECT& suggested) {
  // The system's rectangle keeps the window's logical size and its place under the pointer.
  SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  GetClientRect(window, &client);
  WindowEvent event;
  event.kind = WindowEvent::Kind::ScaleChanged;
  event.scale_factor = scale_for_dpi(dpi);
  event.size = {static_cast<std::uint32_t>(client.right),
                static_cast<std::uint32_t>(client.bottom)};
  emit(event);
}

void Win32Window::on_setting_changed(const wchar_t* area) {
  // Windows names the area that changed; the application colour theme is this one.
  if (area == nullptr || std::wcscmp(area, L"ImmersiveColorSet") != 0) return;
  const Theme now = app_theme();
  if (now == theme_) return;
  theme_ = now;
  WindowEvent event;
  event.kind = WindowEvent::Kind::ThemeChanged;
  event.theme = now;
  emit(event);
}

}  // namespace keymoor::platform::windows
