#pragma once

// An in-memory, windowless back end of the platform seam for unit tests. It is deterministic:
// its loop runs queued tasks and then the user actions a test scripted, one at a time, and it
// records what the core asked of it. Its state lives in a FakeState that the test keeps, so
// the records outlive the shell.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/shell.h"

namespace keymoor::testing {

class FakeShell;
class FakeWindow;
class FakeTray;

struct Launch {
  std::string text;
  std::optional<std::string> program;  // set for a named-program launch
  friend bool operator==(const Launch&, const Launch&) = default;
};

struct FakeState {
  // --- Configuration
  std::vector<platform::Monitor> monitors{platform::Monitor{
      .name = "Fake 1",
      .bounds = {{0, 0}, {1920, 1080}},
      .work_area = {{0, 0}, {1920, 1040}},
      .scale_factor = 1.0}};
  std::size_t primary_monitor = 0;
  platform::FrameInsets frame{8, 31, 8, 8};
  platform::CursorPosition cursor{};
  std::uint32_t process_id = 4242;
  std::string executable_path = "/opt/keymoor/keymoor";
  std::uint8_t next_random_byte = 0;  // random_bytes counts up from here

  // --- Injected failures (the text becomes the error)
  std::optional<std::string> create_shell_failure;
  std::optional<std::string> window_failure;
  bool closed_while_made = false;  // create_window: the user closes the window meanwhile
  std::optional<std::string> tray_failure;
  std::optional<std::string> menu_failure;  // popup_menu and set_menu refuse
  std::optional<std::string> launch_failure;
  std::optional<std::string> random_failure;
  std::optional<std::string> environment_failure;
  std::optional<std::string> web_data_failure;  // keep_web_data refuses with this text
  // What claim_profile answers; an error when it holds a text.
  std::variant<platform::ProfileClaim, std::string> profile_claim = platform::ProfileClaim::First;
  std::set<platform::KnownFolder> missing_folders;
  std::optional<std::string> current_folder_failure;
  // set_foreground answers false this many times before it succeeds.
  int foreground_refusals = 0;

  // --- Records
  std::vector<std::string> calls;  // notable calls in order, e.g. "create_window main"
  std::vector<Launch> launches;
  std::map<std::string, std::string> environment;
  std::optional<platform::WebDataFolders> web_data;  // what keep_web_data accepted
  std::function<void()> on_later_start;  // what the first program of the profile was given
  std::map<std::string, std::vector<std::string>> scripts;  // by window label
  std::optional<int> exit_code;

  // --- Live objects (registered by themselves while they exist)
  std::map<std::string, FakeWindow*> windows;
  std::map<std::string, FakeTray*> trays;

  // --- What the user does, one action per idle loop iteration
  std::deque<std::function<void()>> user_actions;

  FakeWindow* window(const std::string& label) const;
  FakeTray* only_tray() const;
};

class FakeWindow final : public platform::Window {
 public:
  FakeWindow(std::shared_ptr<FakeState> state, platform::WindowDescription description);
  ~FakeWindow() override;

  // --- What tests do to the window
  // The user clicks the close button: CloseRequested, then destruction unless prevented.
  // Returns whether the window was destroyed.
  bool user_close();
  // The native window goes away (as after a close that was not prevented).
  void destroy();
  // The engine asks about a top-level navigation.
  platform::NavigationDecision navigate(std::string_view url);
  void page_load(platform::PageLoadKind kind, std::string_view url);

  // The user activates item `id` of the last popup menu or of the menu bar; false when the
  // menu is not there.
  bool activate_popup_item(std::string_view id);
  bool activate_menu_bar_item(std::string_view id);

  const platform::WindowDescription& description() const { return description_; }
  // The last popup menu, where it was asked to appear, and the menu bar.
  std::optional<platform::MenuDescription> last_popup;
  std::optional<platform::PhysicalPosition> last_popup_at;
  std::optional<platform::MenuDescription> menu_bar;
  platform::WindowFlags state_flags;  // what flags() answers
  platform::PhysicalRect client{{100, 100}, {1200, 800}};

  // --- platform::Window
  const std::string& label() const override { return description_.label; }
  bool alive() const override { return alive_; }
  Result<platform::PhysicalPosition> inner_position() const override;
  Result<platform::PhysicalPosition> outer_position() const override;
  Result<platform::PhysicalSize> inner_size() const override;
  Result<platform::PhysicalSize> outer_size() const override;
  Result<double> scale_factor() const override;
  Result<std::optional<platform::Monitor>> current_monitor() const override;
  Result<std::string> title() const override;
  Result<platform::Theme> theme() const override;
  Result<platform::WindowFlags> flags() const override;
  Result<platform::PhysicalRect> webview_bounds() const override;
  Status show() override;
  Status hide() override;
  Status restore() override;
  Result<bool> set_foreground() override;
  Status nudge_foreground_lock() override;
  Status set_maximized(bool maximized) override;
  Status popup_menu(platform::MenuDescription menu, std::optional<platform::PhysicalPosition> at,
                    platform::MenuHandler handler) override;
  Status set_menu(std::optional<platform::MenuDescription> menu,
                  platform::MenuHandler handler) override;
  Status evaluate_script(std::string_view script) override;

 private:
  Status require_alive() const;
  void record(std::string call);

  platform::MenuHandler popup_handler_;
  platform::MenuHandler menu_bar_handler_;

  std::shared_ptr<FakeState> state_;
  platform::WindowDescription description_;
  bool alive_ = true;
};

class FakeTray final : public platform::TrayIcon {
 public:
  FakeTray(std::shared_ptr<FakeState> state, platform::TrayDescription description);
  ~FakeTray() override;

  // --- What tests do to the icon
  void activate_menu_item(std::string_view id);
  void raise(platform::TrayEvent event);

  const platform::TrayDescription& description() const { return description_; }
  // The icon's pixels as the fake copied them.
  const std::vector<std::uint8_t>& icon_pixels() const { return icon_pixels_; }

  // --- platform::TrayIcon
  const std::string& id() const override { return description_.id; }
  Status set_icon(std::optional<platform::ImageView> icon) override;
  Status set_tooltip(std::optional<std::string_view> tooltip) override;
  Status set_title(std::optional<std::string_view> title) override;
  Status set_menu(std::optional<platform::MenuDescription> menu) override;
  Status set_visible(bool visible) override;
  Status set_menu_on_left_click(bool on_left) override;

  bool visible = true;

 private:
  std::shared_ptr<FakeState> state_;
  platform::TrayDescription description_;
  std::vector<std::uint8_t> icon_pixels_;
};

class FakeShell final : public platform::Shell {
 public:
  // run() returns this when the loop went idle with nothing left to do and no quit.
  static constexpr int still_running = -1;

  explicit FakeShell(std::shared_ptr<FakeState> state);
  ~FakeShell() override;

  // A factory for start-up: creates a shell on the given state, or fails as the state says.
  static std::function<Result<std::unique_ptr<platform::Shell>>()> factory(
      std::shared_ptr<FakeState> state);

  // Runs queued tasks, then scripted user actions, until quit() or until nothing is left.
  // Returns the exit code, or still_running.
  int run_until_idle();

  // --- platform::Shell
  int run(std::function<void()> on_ready) override;
  bool post(std::function<void()> task) override;
  bool on_main_thread() const override;
  void quit(int code) override;
  Result<std::unique_ptr<platform::Window>> create_window(
      platform::WindowDescription description) override;
  Result<platform::FrameInsets> decoration_frame(double scale_factor) const override;
  Status keep_web_data(const platform::WebDataFolders& folders) override;
  Result<platform::ProfileClaim> claim_profile(std::string_view data_folder,
                                               std::function<void()> on_later_start) override;
  Result<std::vector<platform::Monitor>> monitors() const override;
  Result<std::optional<platform::Monitor>> primary_monitor() const override;
  Result<platform::CursorPosition> cursor_position() const override;
  Result<std::unique_ptr<platform::TrayIcon>> create_tray(
      platform::TrayDescription description) override;
  Status open_default(std::string_view text) override;
  Status open_with(std::string_view text, std::string_view program) override;
  Result<std::string> known_folder(platform::KnownFolder folder) const override;
  Result<std::string> executable_path() const override;
  Result<std::string> temp_folder() const override;
  Result<std::string> current_folder() const override;
  std::uint32_t process_id() const override;
  Status set_environment(std::string_view name, std::string_view value) override;
  Status random_bytes(std::span<std::uint8_t> out) override;

 private:
  std::optional<std::function<void()>> next_task();

  std::shared_ptr<FakeState> state_;
  std::thread::id main_thread_;
  mutable std::mutex mutex_;  // guards tasks_, ended_ and state_->launches
  std::deque<std::function<void()>> tasks_;
  bool ended_ = false;
  bool quitting_ = false;
};

}  // namespace keymoor::testing
