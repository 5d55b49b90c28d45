#include "platform/windows/win32_shell.h"

#include <windows.h>

#include <cmath>
#include <utility>

#include "platform/windows/system/monitors.h"
#include "platform/windows/system/system.h"
#include "platform/windows/tray/tray_icon.h"
#include "platform/windows/web_view/runtime_check.h"
#include "platform/windows/web_view/runtime_dialog.h"
#include "platform/windows/web_view/web_view_environment.h"
#include "platform/windows/window/dpi.h"
#include "platform/windows/window/window.h"
#include "platform/windows/window/window_frame.h"

namespace keymoor::platform::windows {

Result<std::unique_ptr<Win32Shell>> Win32Shell::create() {
  // Before the first window of the process, the loop's own included: awareness applies to
  // windows created afterwards.
  set_process_dpi_awareness();
  auto loop = MessageLoop::create();
  if (!loop) return std::unexpected(loop.error());
  // Looked for once: the check and the environment made later use the same runtime.
  return std::unique_ptr<Win32Shell>(new Win32Shell(std::move(*loop), available_runtime()));
}

Win32Shell::Win32Shell(std::unique_ptr<MessageLoop> loop, std::optional<WebViewRuntime> runtime)
    : loop_(std::move(loop)), runtime_(std::move(runtime)) {}

Win32Shell::~Win32Shell() = default;

int Win32Shell::run(std::function<void()> on_ready) { return loop_->run(std::move(on_ready)); }

bool Win32Shell::post(std::function<void()> task) { return loop_->post(std::move(task)); }

bool Win32Shell::on_main_thread() const { return loop_->on_main_thread(); }

void Win32Shell::quit(int code) { loop_->quit(code); }

Result<std::unique_ptr<Window>> Win32Shell::create_window(WindowDescription description) {
  if (!runtime_) {
    show_runtime_missing_dialog();
    return fail("the WebView2 Runtime is not installed");
  }
  // Waiting for the runtime runs the thread's messages; a quit made meanwhile ends the wait.
  auto stopping = [this] { return loop_->quitting(); };
  // The browser starts before the window shows, so that a runtime that cannot start leaves no
  // window behind.
  if (auto environment = environment_for(nullptr, stopping); !environment) {
    return std::unexpected(environment.error());
  }
  auto window = create_native_window(std::move(description), InitialVisibility::Shown);
  if (!window) return std::unexpected(window.error());
  EnvironmentSource environments = [this](ICoreWebView2Environment* gone,
                                          const std::function<bool()>& waiting_stops) {
    return environment_for(gone, waiting_stops);
  };
  if (Status attached =
          (*window)->attach_web_view(std::move(environments), loop_->queue(), stopping);
      !attached) {
    return std::unexpected(attached.error());
  }
  return std::unique_ptr<Window>(std::move(*window));
}

Result<webview2::ComPtr<ICoreWebView2Environment>> Win32Shell::environment_for(
    ICoreWebView2Environment* gone, const std::function<bool()>& stopping) {
  if (gone != nullptr && environment_.get() == gone) environment_ = nullptr;
  if (!environment_) {
    auto environment =
        create_web_view_environment(*runtime_, web_data_folder_.value_or(""), stopping);
    if (!environment) return std::unexpected(environment.error());
    environment_ = std::move(*environment);
  }
  return environment_;
}

Result<FrameInsets> Win32Shell::decoration_frame(double scale_factor) const {
  // Rounded, not cut: from a base of 96, a factor of 1.25 gives 120 and 1.1 gives 106 (105.6).
  const auto dpi = static_cast<UINT>(std::lround(kDefaultDpi * scale_factor));
  return frame_insets(WS_OVERLAPPEDWINDOW, dpi);
}

// Only records the choice, so it cannot fail; a later call replaces the folder, and
// web_data_folder() reads it back.
Status Win32Shell::keep_web_data(const WebDataFolders& folders) {
  // The web view runtime makes the folder and owns what is inside; the cache lives within it,
  // in the runtime's own layout, so the second folder has no use here.
  web_data_folder_ = folders.data;
  return {};
}

Result<std::vector<Monitor>> Win32Shell::monitors() const { return list_monitors(); }

Result<std::optional<Monitor>> Win32Shell::primary_monitor() const {
  // The qualifier is needed: inside the class the plain name finds this member, which would call
  // itself without end.
  return windows::primary_monitor();
}

Result<CursorPosition> Win32Shell::cursor_position() const { return windows::cursor_position(); }

Result<std::unique_ptr<TrayIcon>> Win32Shell::create_tray(TrayDescription description) {
  return create_tray_icon(std::move(description));
}

Status Win32Shell::open_default(std::string_view text) { return windows::open_default(text); }

Status Win32Shell::open_with(std::string_view text, std::string_view program) {
  return windows::open_with(text, program);
}

Result<std::string> Win32Shell::known_folder(KnownFolder folder) const {
  return windows::known_folder(folder);
}

Result<std::string> Win32Shell::executable_path() const { return windows::executable_path(); }

Result<std::string> Win32Shell::temp_folder() const { return windows::temp_folder(); }

Result<std::string> Win32Shell::current_folder() const { return windows::current_folder(); }

std::uint32_t Win32Shell::process_id() const { return GetCurrentProcessId(); }

Status Win32Shell::set_environment(std::string_view name, std::string_view value) {
  return windows::set_environment(name, value);
}

Status Win32Shell::random_bytes(std::span<std::uint8_t> out) { return windows::random_bytes(out); }

}  // namespace keymoor::platform::windows

namespace keymoor::platform {

Result<std::unique_ptr<Shell>> create_shell() {
  auto shell = windows::Win32Shell::create();
  if (!shell) return std::unexpected(shell.error());
  return std::unique_ptr<Shell>(std::move(*shell));
}

}  // namespace keymoor::platform
