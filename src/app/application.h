#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/launch_limits.h"
#include "app/manifest.h"
#include "app/plugin.h"
#include "app/resource_table.h"
#include "app/window_observer.h"
#include "bridge/host.h"
#include "platform/shell.h"

namespace keymoor::bridge {
class Bridge;
}

namespace keymoor::app {

// The running application: the manifest, the plug-ins, the window and tray registries and
// the exit sequence. Lives on the main thread; the few members other threads may use say so.
class Application final : public bridge::Host {
 public:
  Application(platform::Shell& shell, Manifest manifest, std::vector<Plugin> plugins,
              std::string invoke_key);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  platform::Shell& shell() { return shell_; }
  const Manifest& manifest() const { return manifest_; }
  const std::vector<Plugin>& plugins() const { return plugins_; }
  // Any thread. The process's invoke key; never logged.
  const std::string& invoke_key() const override { return invoke_key_; }

  // The page bridge; started once during start-up, before any window exists, with the page
  // scripts of the plug-ins. `diagnostics` receives the message entry's one-line notes.
  bridge::Bridge* bridge() const { return bridge_.get(); }
  Status start_bridge(std::ostream& diagnostics);

  // --- Window registry (main thread)
  // Registers a created window; fails when its label is already in use.
  Result<platform::Window*> add_window(std::unique_ptr<platform::Window> window);
  platform::Window* window(std::string_view label) const;
  std::vector<std::string> window_labels() const;
  // Routes a window's native events: close requests, destruction and the exit that follows
  // the destruction of the last window.
  void handle_window_event(std::string_view label, platform::WindowEvent& event);
  // Decides whether a user close of the window is kept from happening; none by default.
  std::function<bool(std::string_view label)> close_guard;
  bool has_webview(std::string_view label) const override { return window(label) != nullptr; }
  // The event system; set once during start-up. It becomes the close guard and emits every
  // window event to the pages (after the close decision, before a destroyed window goes).
  void attach_events(std::unique_ptr<WindowObserver> events);

  // The resource table of the web view `label`, from its window's registration until the
  // window is destroyed; null when there is no such web view. Any thread.
  std::shared_ptr<ResourceTable> resources(std::string_view label) const;
  // Any thread. The limits of that web view's pages, which its resource table carries.
  std::shared_ptr<bridge::PageLimits> page_limits(std::string_view label) const override;

  // --- Tray registry (main thread)
  // A fresh tray id: the process id, "-", and a process-wide counter starting at 1.
  std::string next_tray_id();
  platform::TrayIcon* add_tray(std::unique_ptr<platform::TrayIcon> tray);
  platform::TrayIcon* tray(std::string_view id) const;
  // Removes the icon from the notification area; false when no tray has that id.
  bool remove_tray(std::string_view id);

  // Any thread. How many external programs each web view's pages may still start.
  LaunchLimits& launch_limits() { return launch_limits_; }

  // --- Documents
  // Any thread. The generation of the document that the web view `label` shows: 0 until its
  // first document commits, then one more for each new document (bridge::DocumentRef).
  std::uint64_t document_generation(std::string_view label) const override;
  // Main thread, called by the web view's page-load hook as soon as a new top-level document
  // commits, before anything else learns of it. Starts the next generation, so that what is
  // still on its way to the previous document is dropped; the page listeners of the web view
  // and the channel bodies parked for its earlier documents go.
  void document_committed(std::string_view label);
  // Any thread. Runs the script in the document: at once on the main thread, otherwise posted
  // to the loop; dropped unrun when by then the window is gone or shows a later document.
  void evaluate_script(bridge::DocumentRef document, std::string script) override;

  // --- Exit
  // Any thread. Posts an exit request with the code; the loop then runs the exit sequence.
  void request_exit(int code);
  // Main thread. Ends start-up or the run with a fatal status: drops every window and tray.
  void abort(int status);
  bool exiting() const { return exiting_; }

 private:
  void exit_sequence(std::optional<int> code);
  void clean_up();

  platform::Shell& shell_;
  Manifest manifest_;
  std::vector<Plugin> plugins_;
  std::string invoke_key_;
  std::map<std::string, std::unique_ptr<platform::Window>, std::less<>> windows_;
  std::vector<std::unique_ptr<platform::TrayIcon>> trays_;
  mutable std::mutex resources_mutex_;
  std::map<std::string, std::shared_ptr<ResourceTable>, std::less<>> resources_;
  // Kept for the life of the process, so a label used again never matches an old document.
  mutable std::mutex documents_mutex_;
  std::map<std::string, std::uint64_t, std::less<>> generations_;
  std::atomic<std::uint32_t> tray_counter_{0};
  LaunchLimits launch_limits_;
  bool exiting_ = false;
  // Before bridge_: the event commands that its workers run use it until they are joined.
  std::unique_ptr<WindowObserver> events_;
  // Last: destroyed first, so its workers are joined while windows and trays still exist.
  std::unique_ptr<bridge::Bridge> bridge_;
};

}  // namespace keymoor::app
