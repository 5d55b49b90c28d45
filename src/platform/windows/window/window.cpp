#include "platform/windows/window/window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/windows/icons/icon.h"
#include "platform/windows/system/monitors.h"
#include "platform/windows/system/os_error.h"
#include "platform/windows/system/text.h"
#include "platform/windows/web_view/edge_web_view.h"
#include "platform/windows/window/dpi.h"
#include "platform/windows/window/theme.h"
#include "platform/windows/window/window_frame.h"

namespace keymoor::platform::windows {
namespace {

constexpr wchar_t kTopLevelWindowClass[] = L"KeymoorWindow";

PhysicalSize size_of(const RECT& rect) {
  return {static_cast<std::uint32_t>(std::max<LONG>(0, rect.right - rect.left)),
          static_cast<std::uint32_t>(std::max<LONG>(0, rect.bottom - rect.top))};
}

int scaled(double logical, UINT dpi) {
  return static_cast<int>(std::lround(logical * scale_for_dpi(dpi)));
}

// The outer size whose client area is `inner` logical pixels at `dpi`.
Result<SIZE> outer_size_for(LogicalSize inner, DWORD style, UINT dpi) {
  auto frame = frame_insets(style, dpi);
  if (!frame) return std::unexpected(frame.error());
  return SIZE{scaled(inner.width, dpi) + frame->left + frame->right,
              scaled(inner.height, dpi) + frame->top + frame->bottom};
}

HMONITOR primary_monitor_handle() { return MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY); }

}  // namespace

Result<std::unique_ptr<Win32Window>> create_native_window(WindowDescription description,
                                                          InitialVisibility visibility) {
  return Win32Window::create(std::move(description), visibility);
}

Result<std::unique_ptr<Win32Window>> Win32Window::create(WindowDescription description,
                                                         InitialVisibility visibility) {
  std::unique_ptr<Win32Window> window(new Win32Window(std::move(description)));
  if (Status built = window->build(visibility); !built) return std::unexpected(built.error());
  return window;
}

Win32Window::Win32Window(WindowDescription description) : description_(std::move(description)) {}

Win32Window::~Win32Window() {
  web_view_.reset();
  if (HWND window = window_) {
    // No events from here on: the core is dropping this object.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    window_ = nullptr;
    SetMenu(window, nullptr);  // the bar is menu_bar_'s to destroy
    DestroyWindow(window);
  }
  // Only now: a window does not destroy the icons it was given.
  if (small_icon_ != nullptr) DestroyIcon(small_icon_);
  if (big_icon_ != nullptr) DestroyIcon(big_icon_);
}

DWORD Win32Window::style() const {
  if (description_.resizable) return WS_OVERLAPPEDWINDOW;
  return WS_OVERLAPPEDWINDOW & ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
}

Status Win32Window::build(InitialVisibility visibility) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &Win32Window::window_procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kTopLevelWindowClass;
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return std::unexpected(last_os_error());
  }

  // The core computes positions in the primary monitor's logical pixels.
  HMONITOR monitor = primary_monitor_handle();
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  if (description_.position) {
    const UINT primary_dpi = monitor_dpi(monitor);
    x = scaled(description_.position->x, primary_dpi);
    y = scaled(description_.position->y, primary_dpi);
    monitor = MonitorFromPoint({x, y}, MONITOR_DEFAULTTONEAREST);
  }
  auto outer = outer_size_for(description_.inner_size, style(), monitor_dpi(monitor));
  if (!outer) return std::unexpected(outer.error());

  theme_ = app_theme();
  wanted_outer_ = *outer;
  HWND created = CreateWindowExW(0, kTopLevelWindowClass, widen(description_.title).c_str(),
                                 style(), x, y, outer->cx, outer->cy, nullptr, nullptr, instance,
                                 this);
  wanted_outer_ = {};
  if (created == nullptr) return std::unexpected(last_os_error());
  window_ = created;
  set_icons();
  // The window may have opened on a monitor of another DPI than the one its place suggested.
  if (Status fitted = fit_client_area(); !fitted) return fitted;
  reporting_ = true;
  if (visibility == InitialVisibility::Shown) ShowWindow(window_, SW_SHOWNORMAL);
  return {};
}

void Win32Window::set_icons() {
  if (description_.icon) big_icon_ = create_icon(*description_.icon);
  // The description's pixels only lived as long as create().
  description_.icon.reset();
  if (big_icon_ == nullptr) return;  // the class's default icon stays
  // The caption and the task switcher want different sizes; a copy at the small size is
  // scaled once instead of at every paint.
  small_icon_ = static_cast<HICON>(CopyImage(big_icon_, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon_));
  SendMessageW(window_, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(small_icon_ != nullptr ? small_icon_ : big_icon_));
}

Status Win32Window::fit_client_area() {
  const UINT dpi = window_dpi(window_);
  auto outer = outer_size_for(description_.inner_size, style(), dpi);
  if (!outer) return std::unexpected(outer.error());
  RECT now{};
  GetWindowRect(window_, &now);
  if (now.right - now.left == outer->cx && now.bottom - now.top == outer->cy) return {};
  wanted_outer_ = *outer;
  const BOOL resized = SetWindowPos(window_, nullptr, 0, 0, outer->cx, outer->cy,
                                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  wanted_outer_ = {};
  if (!resized) return std::unexpected(last_os_error());
  return {};
}

Status Win32Window::check_alive() const {
  if (window_ == nullptr) return fail("the window is gone");
  return {};
}

// --- Queries

Result<PhysicalPosition> Win32Window::inner_position() const {
  if (Status alive = check_alive(); !alive) return std::unexpected(alive.error());
  POINT origin{0, 0};
  if (!ClientToScreen(window_, &origin)) return std::unexpected(last_os_error());
  return PhysicalPosition{origin.x, origin.y};
}

Result<PhysicalPosition> Win32Window::outer_position() const {
  if (Status alive = check_alive(); !alive) return std::unexpected(alive.error());
  RECT frame{};
  if (!GetWindowRect(window_, &frame)) return std::unexpected(last_os_error());
  return PhysicalPosition{frame.left, frame.top};
}

Result<PhysicalSize> Win32Window::inner_size() const {
  if (Status alive = check_alive(); !alive) return std::unexpected(alive.error());
  RECT client{};
  if (!GetClientRect(window_, &client)) return std::unexpected(last_os_error());
  return size_of(client);
}

Result<PhysicalSize> Win32Window::outer_size() const {
  if (Status alive = check_alive(); !alive) return std::unexpected(alive.error());
  RECT frame{};
  if (!GetWindowRect(window_, &frame)) return std::unexpected(last_os_error());
  return size_of(frame);
}

Result<double> Win32Window::scale_factor() const {
  if (Status alive = check_alive(); !alive) return std::unexpected(alive.error());
  return scale_for_dpi(window_dpi(window_));
}

Result<std::optional<Monitor>> Win32Window::current_monitor() const {
  if (Status alive = check_alive(); !alive) return std::unexpected(alive.error());
  HMONITOR monitor = MonitorFromWindow(window_, MONITOR_DEFAULTTONULL);
  if (monitor == nullptr) return std::optional<Monitor>();
  return describe_monitor(monitor);
}

Result<std::string> Win32Window::title() const {
  if (Status alive = check_alive(); !alive) return std::unexpected(alive.error());
  SetLastError(ERROR_SUCCESS);
  const int length = GetWindowTextLengthW(window_);
  if (length == 0) {
    if (GetLastError() != ERROR_SUCCESS) return std::unexpected(last_os_error());
    return std::string();
  }
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window_, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(0, copied)));
  return narrow(text);
}

Result<Theme> Win32Window::theme() const {
  if (Status alive = check_alive(); !alive) return std::unexpected(alive.error());
  return app_theme();
}

Result<WindowFlags> Win32Window::flags() const {
  if (Status alive = check_alive(); !alive) return std::unexpected(alive.error());
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  const auto extended = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
  WindowFlags flags;
  flags.always_on_top = (extended & WS_EX_TOPMOST) != 0;
  // The close button follows the window menu's Close entry.
  const HMENU system_menu = GetSystemMenu(window_, FALSE);
  const UINT close_state =
      system_menu != nullptr ? GetMenuState(system_menu, SC_CLOSE, MF_BYCOMMAND) : UINT(-1);
  flags.closable = close_state != UINT(-1) && (close_state & (MF_DISABLED | MF_GRAYED)) == 0;
  flags.decorated = (style & WS_CAPTION) == WS_CAPTION;
  flags.enabled = IsWindowEnabled(window_) != FALSE;
  flags.focused = GetForegroundWindow() == window_;
  flags.fullscreen = false;  // this shell never makes a window cover its monitor
  flags.maximizable = (style & WS_MAXIMIZEBOX) != 0;
  flags.maximized = IsZoomed(window_) != FALSE;
  flags.minimizable = (style & WS_MINIMIZEBOX) != 0;
  flags.minimized = IsIconic(window_) != FALSE;
  flags.resizable = (style & WS_THICKFRAME) != 0;
  flags.visible = IsWindowVisible(window_) != FALSE;
  return flags;
}

Result<PhysicalRect> Win32Window::webview_bounds() const {
  if (Status alive = check_alive(); !alive) return std::unexpected(alive.error());
  // The menu bar lies outside the client area, so the web view has all of it.
  RECT client{};
  if (!GetClientRect(window_, &client)) return std::unexpected(last_os_error());
  return PhysicalRect{{0, 0}, size_of(client)};
}

// --- Operations

Status Win32Window::show() {
  if (Status alive = check_alive(); !alive) return alive;
  ShowWindow(window_, SW_SHOW);  // the answer is the earlier visibility, not a failure
  return {};
}

Status Win32Window::hide() {
  if (Status alive = check_alive(); !alive) return alive;
  ShowWindow(window_, SW_HIDE);
  return {};
}

Status Win32Window::restore() {
  if (Status alive = check_alive(); !alive) return alive;
  // SW_RESTORE brings back the placement the window had before it was minimised, maximised
  // included; the answer is the earlier visibility, not a failure.
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  return {};
}

Result<bool> Win32Window::set_foreground() {
  if (Status alive = check_alive(); !alive) return std::unexpected(alive.error());
  return SetForegroundWindow(window_) != FALSE;
}

Status Win32Window::nudge_foreground_lock() {
  if (Status alive = check_alive(); !alive) return alive;
  // Windows lets the process that received the last input event take the foreground; a
  // synthetic press and release of Alt makes this process that one without typing anything.
  INPUT inputs[2]{};
  inputs[0].type = INPUT_KEYBOARD;
  inputs[0].ki.wVk = VK_LMENU;
  inputs[1].type = INPUT_KEYBOARD;
  inputs[1].ki.wVk = VK_LMENU;
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  if (SendInput(2, inputs, sizeof(INPUT)) != 2) return std::unexpected(last_os_error());
  return {};
}

Status Win32Window::set_maximized(bool maximized) {
  if (Status alive = check_alive(); !alive) return alive;
  if (maximized) {
    ShowWindow(window_, SW_MAXIMIZE);
  } else if (IsZoomed(window_)) {
    ShowWindow(window_, SW_RESTORE);  // only from maximised: a minimised window stays so
  }
  return {};
}

Status Win32Window::attach_web_view(EnvironmentSource environments,
                                    std::shared_ptr<TaskQueue> queue,
                                    std::function<bool()> stopping) {
  if (Status alive = check_alive(); !alive) return alive;
  if (web_view_ || environments_) return fail("the window has a web view already");
  environments_ = std::move(environments);
  queue_ = std::move(queue);
  stopping_ = std::move(stopping);
  return make_web_view(stopping_);
}

Status Win32Window::evaluate_script(std::string_view script) {
  if (Status alive = check_alive(); !alive) return alive;
  if (!web_view_) return fail("the window has no web view");
  return web_view_->evaluate(script);
}

}  // namespace keymoor::platform::windows
