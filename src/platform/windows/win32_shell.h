#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/shell.h"
#include "platform/windows/loop/message_loop.h"
#include "platform/windows/web_view/runtime_loader/runtime_discovery.h"
#include "platform/windows/web_view/webview2/com_ptr.h"
#include "platform/windows/web_view/webview2/environment.h"

namespace keymoor::platform::windows {

// The Win32 back end of the seam. The loop, monitors, windows, the tray and the services
// without a window are kept in their own files; this class ties them to the seam.
class Win32Shell final : public Shell {
 public:
  // On the main thread: makes the process DPI aware, creates the loop and checks once for the
  // web view runtime.
  static Result<std::unique_ptr<Win32Shell>> create();
  ~Win32Shell() override;

  // The folder where web views keep their pages' state, once start-up has chosen one.
  const std::optional<std::string>& web_data_folder() const { return web_data_folder_; }
  std::shared_ptr<TaskQueue> task_queue() const { return loop_->queue(); }

  // --- Event loop
  int run(std::function<void()> on_ready) override;
  bool post(std::function<void()> task) override;
  bool on_main_thread() const override;
  void quit(int code) override;

  // --- Windows
  Result<std::unique_ptr<Window>> create_window(WindowDescription description) override;
  Result<FrameInsets> decoration_frame(double scale_factor) const override;
  Status keep_web_data(const WebDataFolders& folders) override;
  // Always First: the runtime runs one browser process per data folder, which every program
  // on the folder shares, so a second program loses nothing of the first's.
  Result<ProfileClaim> claim_profile(std::string_view, std::function<void()>) override {
    return ProfileClaim::First;
  }

  // --- Monitors and cursor
  Result<std::vector<Monitor>> monitors() const override;
  Result<std::optional<Monitor>> primary_monitor() const override;
  Result<CursorPosition> cursor_position() const override;

  // --- Tray and menus
  Result<std::unique_ptr<TrayIcon>> create_tray(TrayDescription description) override;

  // --- External opener
  Status open_default(std::string_view text) override;
  Status open_with(std::string_view text, std::string_view program) override;

  // --- Folders and process
  Result<std::string> known_folder(KnownFolder folder) const override;
  Result<std::string> executable_path() const override;
  Result<std::string> temp_folder() const override;
  Result<std::string> current_folder() const override;
  std::uint32_t process_id() const override;
  Status set_environment(std::string_view name, std::string_view value) override;
  Status random_bytes(std::span<std::uint8_t> out) override;

 private:
  Win32Shell(std::unique_ptr<MessageLoop> loop, std::optional<WebViewRuntime> runtime);
  // The program's web view environment, made with the first web view; a new one when `gone`
  // is still the one there is (its browser has ended).
  Result<webview2::ComPtr<ICoreWebView2Environment>> environment_for(
      ICoreWebView2Environment* gone, const std::function<bool()>& stopping);

  std::unique_ptr<MessageLoop> loop_;
  const std::optional<WebViewRuntime> runtime_;  // nothing: no usable runtime is installed
  std::optional<std::string> web_data_folder_;  // nothing: the runtime's own default
  // Made with the first web view; every later one shares its browser and data folder, until
  // that browser ends and the first window to find out makes the next.
  webview2::ComPtr<ICoreWebView2Environment> environment_;
};

}  // namespace keymoor::platform::windows
