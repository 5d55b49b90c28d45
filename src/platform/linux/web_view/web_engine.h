#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/linux/loop/main_queue.h"
#include "platform/linux/web_view/navigation_channel.h"
#include "platform/shell.h"

namespace keymoor::platform::gtk {

class WebWindow;

// The web engine as the shell's windows share it: one web context with the "ipc" protocol and
// the process's one website-data manager, its web processes in the engine's sandbox, the
// web-process extension that reports top-level navigations, and the table that finds the
// window of a web process's page.
class WebEngine {
 public:
  // Pages' state is kept in `web_data` when given (its folders already private), in memory
  // only otherwise. Fails when the sandbox is sure not to start (see web_sandbox.h); from then
  // on, a sandbox that fails as the first web process starts ends the program.
  static Result<std::unique_ptr<WebEngine>> create(std::shared_ptr<MainQueue> queue,
                                                   const std::optional<WebDataFolders>& web_data);
  ~WebEngine();
  WebEngine(const WebEngine&) = delete;
  WebEngine& operator=(const WebEngine&) = delete;

  WebKitWebContext* context() const { return context_; }
  const std::shared_ptr<MainQueue>& queue() const { return queue_; }

  void add_page(std::uint64_t page_id, WebWindow* window);
  void remove_page(std::uint64_t page_id);

 private:
  WebEngine(std::shared_ptr<MainQueue> queue, WebKitWebContext* context);
  NavigationDecision judge(std::uint64_t page_id, std::string_view uri);

  std::shared_ptr<MainQueue> queue_;
  WebKitWebContext* context_;
  std::unique_ptr<NavigationChannel> channel_;
  std::unordered_map<std::uint64_t, WebWindow*> pages_;
};

}  // namespace keymoor::platform::gtk
