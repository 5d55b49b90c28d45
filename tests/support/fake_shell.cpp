/*
 * Stands in for the desktop in unit tests: windows, tray icons and the shell do no native work,
 * but change fields and note what was asked in a shared FakeState. A test sets up answers and
 * failures there, lets the core call in through the platform interfaces, then plays the user by
 * raising events or queueing user actions. Handlers from the descriptions carry those events back
 * to the core. Windows and trays register raw pointers to themselves on construction and take them
 * out on destruction, so a pointer from the state is good only while its owner keeps the object.
 * Posted tasks wait until run() or run_until_idle() is called.
 */
#include "support/fake_shell.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace keymoor::testing {

// Gives null for a label with no registered window. A window that was destroyed natively but not
// yet deleted is still found, because the destructor removes the entry, not destroy().
FakeWindow* FakeState::window(const std::string& label) const {
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second;
}

// Null for no tray and also for two or more, so a test cannot pick one of several by accident.
FakeTray* FakeState::only_tray() const {
  return trays.size() == 1 ? trays.begin()->second : nullptr;
}

// ---------------------------------------------------------------------------------------------
// FakeWindow

FakeWindow::FakeWindow(std::shared_ptr<FakeState> state, platform::WindowDescription description)
    : state_(std::move(state)), description_(std::move(description)) {
  // A second window with the same label takes over the entry.
  state_->windows[description_.label] = this;
  if (description_.position) {
    // The position is rounded to whole pixels without applying a scale factor, halves away from
    // zero: 359.5 becomes 360. The client size is not taken from the description.
    client.position = {static_cast<std::int32_t>(std::lround(description_.position->x)),
                       static_cast<std::int32_t>(std::lround(description_.position->y))};
  }
}

FakeWindow::~FakeWindow() {
  // Deleting a window that is still alive is logged as "destroy_window" and raises no event. After
  // destroy() there is already a "destroyed" record, so nothing is added.
  if (alive_) record("destroy_window " + description_.label);
  auto it = state_->windows.find(description_.label);
  // The entry may by now belong to a newer window with the same label, which must stay registered.
  if (it != state_->windows.end() && it->second == this) state_->windows.erase(it);
}

void FakeWindow::record(std::string call) { state_->calls.push_back(std::move(call)); }

// The handler answers through the event it gets by reference. It must not delete the window while
// leaving prevent_close unset, since destroy() then still runs on this object.
bool FakeWindow::user_close() {
  if (!alive_) return false;
  platform::WindowEvent event{.kind = platform::WindowEvent::Kind::CloseRequested};
  if (description_.on_event) description_.on_event(event);
  if (event.prevent_close) return false;
  destroy();
  return true;
}

void FakeWindow::destroy() {
  if (!alive_) return;
  // Cleared before the handler runs, so a nested destroy() returns at once and calls guarded by
  // require_alive() already fail.
  alive_ = false;
  record("destroyed " + description_.label);
  platform::WindowEvent event{.kind = platform::WindowEvent::Kind::Destroyed};
  // The handler may delete this object; nothing touches members afterwards.
  auto handler = description_.on_event;
  // Runs from the local copy: if the handler deletes the window, description_ goes with it, and a
  // function called in place would be destroyed while running.
  if (handler) handler(event);
}

// Only reports the decision, with no page load following from it. A window without a navigation
// rule allows every address.
platform::NavigationDecision FakeWindow::navigate(std::string_view url) {
  if (!description_.on_navigation) return platform::NavigationDecision::Allow;
  return description_.on_navigation(url);
}

void FakeWindow::page_load(platform::PageLoadKind kind, std::string_view url) {
  if (description_.on_page_load) description_.on_page_load(kind, url);
}

// Guard at the start of the window calls that need a native window, so that using one after
// destroy() gives an error, not stale values.
Status FakeWindow::require_alive() const {
  if (!alive_) return fail("the window is gone");
  return {};
}

Result<platform::PhysicalPosition> FakeWindow::inner_position() const {
  if (auto s = require_alive(); !s) return std::unexpected(s.error());
  return client.position;
}

Result<platform::PhysicalPosition> FakeWindow::outer_position() const {
  if (auto s = require_alive(); !s) return std::unexpected(s.error());
  // The frame lies outside the client area: a client at (100, 100) with the default frame of 8
  // left and 31 top gives (92, 69).
  return platform::PhysicalPosition{client.position.x - state_->frame.left,
                                    client.position.y - state_->frame.top};
}

Result<platform::PhysicalSize> FakeWindow::inner_size() const {
  if (auto s = require_alive(); !s) return std::unexpected(s.error());
  return client.size;
}

Result<platform::PhysicalSize> FakeWindow::outer_size() const {
  if (auto s = require_alive(); !s) return std::unexpected(s.error());
  const platform::FrameInsets& f = state_->frame;
  // With the default frame, a 1200 by 800 client gives 1200 + 8 + 8 = 1216 by 800 + 31 + 8 = 839.
  return platform::PhysicalSize{client.size.width + static_cast<std::uint32_t>(f.left + f.right),
                                client.size.height + static_cast<std::uint32_t>(f.top + f.bottom)};
}

Result<double> FakeWindow::scale_factor() const {
  if (auto s = require_alive(); !s) return std::unexpected(s.error());
  // The primary index must name an existing monitor here: at() throws otherwise, while
  // FakeShell::primary_monitor() answers with an empty value.
  return state_->monitors.at(state_->primary_monitor).scale_factor;
}

Result<std::optional<platform::Monitor>> FakeWindow::current_monitor() const {
  if (auto s = require_alive(); !s) return std::unexpected(s.error());
  return std::optional<platform::Monitor>(state_->monitors.at(state_->primary_monitor));
}

Result<std::string> FakeWindow::title() const {
  if (auto s = require_alive(); !s) return std::unexpected(s.error());
  return description_.title;
}

Result<platform::Theme> FakeWindow::theme() const {
  if (auto s = require_alive(); !s) return std::unexpected(s.error());
  return platform::Theme::Light;
}

Result<platform::WindowFlags> FakeWindow::flags() const {
  if (auto s = require_alive(); !s) return std::unexpected(s.error());
  return state_flags;
}

Result<platform::PhysicalRect> FakeWindow::webview_bounds() const {
  if (auto s = require_alive(); !s) return std::unexpected(s.error());
  return platform::PhysicalRect{{0, 0}, client.size};
}

Status FakeWindow::show() {
  if (auto s = require_alive(); !s) return s;
  // Recorded even when the window is already visible, so a test can tell a needless call from one
  // that was skipped.
  record("show " + description_.label);
  state_flags.visible = true;
  return {};
}

Status FakeWindow::hide() {
  if (auto s = require_alive(); !s) return s;
  record("hide " + description_.label);
  state_flags.visible = false;
  return {};
}

Status FakeWindow::restore() {
  if (auto s = require_alive(); !s) return s;
  record("restore " + description_.label);
  // Visibility is left alone: a window both hidden and minimised needs show() as well, as
  // bring_forward does.
  state_flags.minimized = false;
  return {};
}

Result<bool> FakeWindow::set_foreground() {
  if (auto s = require_alive(); !s) return std::unexpected(s.error());
  record("set_foreground " + description_.label);
  // The count is shared by all windows of the state. With 1 refusal, focus_window on a visible,
  // unfocused window records set_foreground, nudge_foreground_lock, set_foreground and ends
  // focused; with 2 it stays unfocused.
  if (state_->foreground_refusals > 0) {
    --state_->foreground_refusals;
    return false;
  }
  state_flags.focused = true;
  return true;
}

// Does not lower the refusal count; only set_foreground() uses it up.
Status FakeWindow::nudge_foreground_lock() {
  record("nudge_foreground_lock");
  return {};
}

Status FakeWindow::set_maximized(bool maximized) {
  if (auto s = require_alive(); !s) return s;
  record(std::string(maximized ? "maximize " : "unmaximize ") + description_.label);
  state_flags.maximized = maximized;
  return {};
}

Status FakeWindow::popup_menu(platform::MenuDescription menu,
                              std::optional<platform::PhysicalPosition> at,
                              platform::MenuHandler handler) {
  if (auto s = require_alive(); !s) return s;
  // Checked before anything is stored, so a refused call leaves no record and keeps the previous
  // popup and handler.
  if (state_->menu_failure) return fail(*state_->menu_failure);
  record("popup_menu " + description_.label);
  last_popup = std::move(menu);
  last_popup_at = at;
  popup_handler_ = std::move(handler);
  return {};
}

Status FakeWindow::set_menu(std::optional<platform::MenuDescription> menu,
                            platform::MenuHandler handler) {
  if (auto s = require_alive(); !s) return s;
  if (state_->menu_failure) return fail(*state_->menu_failure);
  // An empty menu means removal and gets its own record text.
  record((menu ? "set_menu " : "remove_menu ") + description_.label);
  menu_bar = std::move(menu);
  menu_bar_handler_ = std::move(handler);
  return {};
}

namespace {

// Searches depth first, so items in nested submenus count, as does the id of an item that has
// children.
bool has_item(const std::vector<platform::MenuItem>& items, std::string_view id) {
  for (const platform::MenuItem& item : items) {
    if (item.id == id || has_item(item.children, id)) return true;
  }
  return false;
}

}  // namespace

// The popup is kept after the choice, so the same menu can be activated again.
bool FakeWindow::activate_popup_item(std::string_view id) {
  if (!last_popup || !popup_handler_ || !has_item(last_popup->items, id)) return false;
  popup_handler_(id);
  return true;
}

bool FakeWindow::activate_menu_bar_item(std::string_view id) {
  if (!menu_bar || !menu_bar_handler_ || !has_item(menu_bar->items, id)) return false;
  menu_bar_handler_(id);
  return true;
}

Status FakeWindow::evaluate_script(std::string_view script) {
  if (auto s = require_alive(); !s) return s;
  // Scripts are stored, not run, and stay readable under the label after the window is gone.
  state_->scripts[description_.label].emplace_back(script);
  return {};
}

// ---------------------------------------------------------------------------------------------
// FakeTray

FakeTray::FakeTray(std::shared_ptr<FakeState> state, platform::TrayDescription description)
    : state_(std::move(state)), description_(std::move(description)) {
  if (description_.icon) {
    icon_pixels_.assign(description_.icon->rgba.begin(), description_.icon->rgba.end());
    // Points the description at the tray's own copy, so it does not depend on the caller's pixels
    // staying alive.
    description_.icon->rgba = icon_pixels_;
  }
  state_->trays[description_.id] = this;
  state_->calls.push_back("create_tray " + description_.id);
}

FakeTray::~FakeTray() {
  // Erases by id alone, so trays alive at the same time need different ids.
  state_->trays.erase(description_.id);
  state_->calls.push_back("remove_tray " + description_.id);
}

void FakeTray::activate_menu_item(std::string_view id) {
  if (description_.on_menu) description_.on_menu(id);
}

void FakeTray::raise(platform::TrayEvent event) {
  // The tray's own id replaces whatever the test put in the event.
  event.id = description_.id;
  if (description_.on_event) description_.on_event(event);
}

Status FakeTray::set_icon(std::optional<platform::ImageView> icon) {
  if (icon) {
    icon_pixels_.assign(icon->rgba.begin(), icon->rgba.end());
    // Must follow the assign, which may move the buffer and leave an earlier view dangling.
    icon->rgba = icon_pixels_;
  } else {
    icon_pixels_.clear();
  }
  description_.icon = icon;
  return {};
}

Status FakeTray::set_tooltip(std::optional<std::string_view> tooltip) {
  description_.tooltip = tooltip ? std::optional<std::string>(*tooltip) : std::nullopt;
  return {};
}

Status FakeTray::set_title(std::optional<std::string_view> title) {
  description_.title = title ? std::optional<std::string>(*title) : std::nullopt;
  return {};
}

Status FakeTray::set_menu(std::optional<platform::MenuDescription> menu) {
  description_.menu = std::move(menu);
  return {};
}

Status FakeTray::set_visible(bool is_visible) {
  visible = is_visible;
  return {};
}

Status FakeTray::set_menu_on_left_click(bool on_left) {
  description_.menu_on_left_click = on_left;
  return {};
}

// ---------------------------------------------------------------------------------------------
// FakeShell

FakeShell::FakeShell(std::shared_ptr<FakeState> state)
    : state_(std::move(state)), main_thread_(std::this_thread::get_id()) {
  state_->calls.push_back("create_shell");
}

FakeShell::~FakeShell() {
  std::lock_guard lock(mutex_);
  ended_ = true;
}

std::function<Result<std::unique_ptr<platform::Shell>>()> FakeShell::factory(
    std::shared_ptr<FakeState> state) {
  return [state]() -> Result<std::unique_ptr<platform::Shell>> {
    // Read when the factory is called, not when it is made, so a test can set the failure in
    // between.
    if (state->create_shell_failure) return fail(*state->create_shell_failure);
    return std::make_unique<FakeShell>(state);
  };
}

// Hands the task out of the lock before it runs: a task may call post(), which takes the same
// non-recursive mutex.
std::optional<std::function<void()>> FakeShell::next_task() {
  std::lock_guard lock(mutex_);
  if (tasks_.empty()) return std::nullopt;
  auto task = std::move(tasks_.front());
  tasks_.pop_front();
  return task;
}

int FakeShell::run_until_idle() {
  while (!quitting_) {
    if (auto task = next_task()) {
      (*task)();
      // Goes back for more tasks first, so whatever an action posts has finished before the next
      // action. If task A posts B while action X waits, the order is A, B, X.
      continue;
    }
    if (state_->user_actions.empty()) break;
    auto action = std::move(state_->user_actions.front());
    // Removed before it runs, so an action can queue further actions.
    state_->user_actions.pop_front();
    action();
  }
  // Going idle does not end the shell: post() still accepts tasks and the loop can be run again.
  if (!quitting_) return still_running;
  std::lock_guard lock(mutex_);
  ended_ = true;
  // Tasks still queued at quit are dropped without running, and from here post() returns false.
  tasks_.clear();
  // Holds a value because quit() sets it together with quitting_.
  return *state_->exit_code;
}

int FakeShell::run(std::function<void()> on_ready) {
  state_->calls.push_back("run");
  if (on_ready) on_ready();
  return run_until_idle();
}

bool FakeShell::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (ended_) return false;
  tasks_.push_back(std::move(task));
  return true;
}

bool FakeShell::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

void FakeShell::quit(int code) {
  state_->calls.push_back("quit " + std::to_string(code));
  // Not guarded by the mutex, so quit() belongs on the thread that runs the loop. The current task
  // finishes first, and tasks posted before the loop notices are accepted but then dropped.
  quitting_ = true;
  state_->exit_code = code;
}

Result<std::unique_ptr<platform::Window>> FakeShell::create_window(
    platform::WindowDescription description) {
  if (state_->window_failure) return fail(*state_->window_failure);
  if (state_->closed_while_made) {
    // As the Windows back end sees it: the user closes the window before its web view exists.
    platform::WindowEvent gone;
    gone.kind = platform::WindowEvent::Kind::Destroyed;
    // The handler hears of the end before any window was registered or recorded, so looking up the
    // label in the state finds nothing new.
    if (description.on_event) description.on_event(gone);
    return fail("the window was closed while its web view was being made");
  }
  // keep_web_data() searches for this text to learn whether a window was made, so the two must
  // stay in step.
  state_->calls.push_back("create_window " + description.label);
  return std::make_unique<FakeWindow>(state_, std::move(description));
}

Result<platform::FrameInsets> FakeShell::decoration_frame(double scale_factor) const {
  const platform::FrameInsets& f = state_->frame;
  auto scaled = [scale_factor](std::int32_t v) {
    // Each edge is rounded separately: at a scale of 1.5, 8 becomes 12 and 31 becomes 46.5, then
    // 47.
    return static_cast<std::int32_t>(std::lround(v * scale_factor));
  };
  return platform::FrameInsets{scaled(f.left), scaled(f.top), scaled(f.right), scaled(f.bottom)};
}

Status FakeShell::keep_web_data(const platform::WebDataFolders& folders) {
  // As a real engine, which takes its folders with the first web view.
  const bool any_window = std::ranges::any_of(
      state_->calls, [](const std::string& call) { return call.starts_with("create_window "); });
  if (any_window) return fail("the web view data folders are chosen before the first window");
  if (state_->web_data_failure) return fail(*state_->web_data_failure);
  state_->web_data = folders;
  return {};
}

Result<platform::ProfileClaim> FakeShell::claim_profile(std::string_view data_folder,
                                                        std::function<void()> on_later_start) {
  state_->calls.push_back("claim_profile " + std::string(data_folder));
  if (const auto* failure = std::get_if<std::string>(&state_->profile_claim)) return fail(*failure);
  const auto claim = std::get<platform::ProfileClaim>(state_->profile_claim);
  // Only the first claim keeps the callback; a test calls it from the state to play a later start
  // of the program.
  if (claim == platform::ProfileClaim::First) state_->on_later_start = std::move(on_later_start);
  return claim;
}

Result<std::vector<platform::Monitor>> FakeShell::monitors() const { return state_->monitors; }

Result<std::optional<platform::Monitor>> FakeShell::primary_monitor() const {
  // An index past the end is how a test plays a desktop without a primary monitor;
  // create_main_window then leaves the position unset.
  if (state_->primary_monitor >= state_->monitors.size()) {
    return std::optional<platform::Monitor>();
  }
  return std::optional<platform::Monitor>(state_->monitors[state_->primary_monitor]);
}

Result<platform::CursorPosition> FakeShell::cursor_position() const { return state_->cursor; }

Result<std::unique_ptr<platform::TrayIcon>> FakeShell::create_tray(
    platform::TrayDescription description) {
  if (state_->tray_failure) return fail(*state_->tray_failure);
  return std::make_unique<FakeTray>(state_, std::move(description));
}

Status FakeShell::open_default(std::string_view text) {
  // Launches can arrive from a worker thread, as launch_from_page submits them to the bridge's
  // pool.
  std::lock_guard lock(mutex_);
  // Recorded before the failure check, so failed attempts show up too.
  state_->launches.push_back({std::string(text), std::nullopt});
  if (state_->launch_failure) return fail(*state_->launch_failure);
  return {};
}

Status FakeShell::open_with(std::string_view text, std::string_view program) {
  std::lock_guard lock(mutex_);
  state_->launches.push_back({std::string(text), std::string(program)});
  if (state_->launch_failure) return fail(*state_->launch_failure);
  return {};
}

Result<std::string> FakeShell::known_folder(platform::KnownFolder folder) const {
  if (state_->missing_folders.contains(folder)) return fail("the folder is not known");
  // The enum's number keeps the paths of different folders distinct.
  return "/home/fake/folder-" + std::to_string(static_cast<int>(folder));
}

Result<std::string> FakeShell::executable_path() const { return state_->executable_path; }

Result<std::string> FakeShell::temp_folder() const { return std::string("/tmp"); }

Result<std::string> FakeShell::current_folder() const {
  if (state_->current_folder_failure) return fail(*state_->current_folder_failure);
  return std::string("/home/fake");
}

std::uint32_t FakeShell::process_id() const { return state_->process_id; }

Status FakeShell::set_environment(std::string_view name, std::string_view value) {
  if (state_->environment_failure) return fail(*state_->environment_failure);
  // Goes into the state's map only; the environment of the test process is not changed.
  state_->environment[std::string(name)] = std::string(value);
  return {};
}

Status FakeShell::random_bytes(std::span<std::uint8_t> out) {
  if (state_->random_failure) return fail(*state_->random_failure);
  // The counter carries on between calls and wraps from 255 to 0: from a fresh state, four bytes
  // are 0, 1, 2, 3 and the next call starts at 4.
  for (std::uint8_t& byte : out) byte = state_->next_random_byte++;
  return {};
}

}  // namespace keymoor::testing
