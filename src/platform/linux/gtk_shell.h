#pragma once

#include <memory>
#include <optional>

#include "platform/linux/loop/main_queue.h"
#include "platform/linux/system/profile_lock.h"
#include "platform/linux/web_view/web_engine.h"
#include "platform/shell.h"

namespace keymoor::platform::gtk {

// The GTK 3 + WebKitGTK back end of the seam. Monitors, the opener, folders and the tray are
// thin translations kept in their own files; the web engine starts with the first window.
class GtkShell final : public Shell {
 public:
  GtkShell();
  ~GtkShell() override;

  // --- Event loop
  int run(std::function<void()> on_ready) override;
  bool post(std::function<void()> task) override;
  bool on_main_thread() const override;
  // The engine hosts the shell's schemes itself: pages reach them as ipc://localhost/….
  ProtocolAddressing protocol_addressing() const override {
    return {.os_name = "linux", .scheme = "http", .own_protocol_origin = "bridge://localhost"};
  }
  void quit(int code) override;

  // --- Windows
  Result<std::unique_ptr<Window>> create_window(WindowDescription description) override;
  Result<FrameInsets> decoration_frame(double scale_factor) const override;
  Status keep_web_data(const WebDataFolders& folders) override;
  Result<ProfileClaim> claim_profile(std::string_view data_folder,
                                     std::function<void()> on_later_start) override;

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
  std::shared_ptr<MainQueue> queue_;
  std::unique_ptr<WebEngine> engine_;
  std::optional<WebDataFolders> web_data_;  // nothing: pages' state stays in memory
  std::unique_ptr<ProfileLock> profile_lock_;
  int exit_code_ = 0;
  bool quit_requested_ = false;
  bool running_ = false;
};

}  // namespace keymoor::platform::gtk
