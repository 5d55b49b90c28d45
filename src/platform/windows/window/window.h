#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.h"
#include "platform/windows/loop/message_loop.h"
#include "platform/windows/menus/menus.h"
#include "platform/windows/system/network_change.h"
#include "platform/windows/web_view/edge_web_view.h"
#include "platform/windows/web_view/page_recovery.h"
#include "platform/windows/web_view/webview2/com_ptr.h"
#include "platform/windows/web_view/webview2/environment.h"
#include "platform/windows/window/loading_line.h"

namespace keymoor::platform::windows {

enum class InitialVisibility : std::uint8_t { Shown, Hidden };

// Where a window's web view gets its environment: the program's one, or, when the browser of
// `gone` has ended, a new one in its place (or the one another window has made already).
// Waits for the runtime, running the thread's messages, until `stopping()` holds.
using EnvironmentSource = std::function<Result<webview2::ComPtr<ICoreWebView2Environment>>(
    ICoreWebView2Environment* gone, const std::function<bool()>& stopping)>;

// A top-level window (WS_OVERLAPPEDWINDOW, without WS_THICKFRAME and WS_MAXIMIZEBOX when it may
// not be resized) whose client area is meant for one web view. Geometry and queries are in
// window.cpp, the window procedure and its events in window_events.cpp, menus in
// window_menus.cpp, what keeps its page alive (a new browser, the retry timer) in
// window_recovery.cpp.
//
// Lifetime: the core owns this object. When the native window is destroyed (the user closed
// it) the Destroyed event is the last thing the object does: the core drops the object from
// within that event. Destroying the object while the native window exists destroys it without
// any event.
class Win32Window final : public platform::Window, private PageKeeping {
 public:
  // The client area is description.inner_size scaled to the DPI of the monitor that the window
  // opens on; description.position, when given, places the outer frame, in logical pixels of the
  // primary monitor (the unit in which the core centres windows). The description's icon pixels
  // are copied; nothing else of it has to outlive the call.
  static Result<std::unique_ptr<Win32Window>> create(WindowDescription description,
                                                     InitialVisibility visibility);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Null once the native window is gone.
  HWND handle() const { return window_; }

  // Fills the client area with a web view of the environment from `environments` that shows
  // the description's page (see EdgeWebView::create, which waits for the runtime). Once per
  // window; should its browser end, the window asks `environments` for a new one and makes a
  // new web view in its place. Waits, now and then, end once `stopping()` holds.
  Status attach_web_view(EnvironmentSource environments, std::shared_ptr<TaskQueue> queue,
                         std::function<bool()> stopping);

  // --- platform::Window
  const std::string& label() const override { return description_.label; }
  bool alive() const override { return window_ != nullptr; }
  Result<PhysicalPosition> inner_position() const override;
  Result<PhysicalPosition> outer_position() const override;
  Result<PhysicalSize> inner_size() const override;
  Result<PhysicalSize> outer_size() const override;
  Result<double> scale_factor() const override;
  Result<std::optional<Monitor>> current_monitor() const override;
  Result<std::string> title() const override;
  Result<Theme> theme() const override;
  Result<WindowFlags> flags() const override;
  Result<PhysicalRect> webview_bounds() const override;
  Status show() override;
  Status hide() override;
  Status restore() override;
  Result<bool> set_foreground() override;
  Status nudge_foreground_lock() override;
  Status set_maximized(bool maximized) override;
  Status popup_menu(MenuDescription menu, std::optional<PhysicalPosition> at,
                    MenuHandler handler) override;
  Status set_menu(std::optional<MenuDescription> menu, MenuHandler handler) override;
  Status evaluate_script(std::string_view script) override;

 private:
  explicit Win32Window(WindowDescription description);

  // window.cpp
  Status build(InitialVisibility visibility);
  void set_icons();
  Status fit_client_area();
  Status check_alive() const;
  DWORD style() const;

  // window_events.cpp
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // `window` is the native window, also while CreateWindowExW runs and window_ is still null.
  LRESULT handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void emit(WindowEvent& event);
  void on_close(HWND window);
  void on_destroy(HWND window);
  void on_dpi_changed(HWND window, UINT dpi, const RECT& suggested);
  void on_setting_changed(const wchar_t* area);
  void on_min_max_info(MINMAXINFO& limits) const;

  // window_menus.cpp
  void on_menu_command(UINT id);

  // window_recovery.cpp; the retry timer is the window's only timer.
  static constexpr UINT_PTR kRetryTimer = 1;
  // How long after a browser that could not be started another is tried.
  static constexpr std::chrono::milliseconds kBrowserRetry{5000};
  Status make_web_view(const std::function<bool()>& stopping);
  void make_new_browser();
  void on_retry_timer();
  void on_network_changed();
  // --- PageKeeping
  PageRecovery& recovery() override { return recovery_; }
  void plan_retry(std::optional<std::chrono::milliseconds> wait) override;
  void listen_to_network(bool listen) override;
  void replace_browser() override;
  void page_loading(bool loading) override;

  WindowDescription description_;
  HWND window_ = nullptr;
  HICON big_icon_ = nullptr;
  HICON small_icon_ = nullptr;  // null when the big one serves for both
  std::unique_ptr<NativeMenu> menu_bar_;
  // What a new web view comes from, and what keeps its page alive across web views.
  EnvironmentSource environments_;
  webview2::ComPtr<ICoreWebView2Environment> environment_;  // the web view's
  std::shared_ptr<TaskQueue> queue_;
  std::function<bool()> stopping_;
  PageRecovery recovery_;
  bool replacing_browser_ = false;
  std::unique_ptr<NetworkChangeWatch> network_;
  std::unique_ptr<LoadingLine> loading_line_;  // made with the first web view
  // Goes before the native window does, so that the runtime's child window never outlives it.
  std::unique_ptr<EdgeWebView> web_view_;
  MenuHandler menu_handler_;
  Theme theme_ = Theme::Light;  // as last reported, so that only changes become events
  // Until CreateWindowExW has returned, messages reach the window procedure but no event
  // leaves: the core does not know the window yet.
  bool reporting_ = false;
  // Set only while the window takes the size of its description, which may exceed the largest
  // size the system lets a user drag a window to (a screen smaller than the window).
  SIZE wanted_outer_{};
  // Expires with this object: tasks and waits of its own hold it weakly.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The native window alone, without the web view runtime check: for the web view's own set-up,
// which adds the web view to it, and for tests.
Result<std::unique_ptr<Win32Window>> create_native_window(
    WindowDescription description, InitialVisibility visibility = InitialVisibility::Shown);

}  // namespace keymoor::platform::windows
