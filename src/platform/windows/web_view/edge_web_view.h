#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.h"
#include "platform/windows/loop/message_loop.h"
#include "platform/windows/web_view/page_recovery.h"
#include "platform/windows/web_view/webview2/com_ptr.h"
#include "platform/windows/web_view/webview2/interfaces.h"

namespace keymoor::platform::windows {

// The window's side of keeping its page alive, which outlives any one web view of it (a new
// browser replaces the web view): the recovery's decisions, and what only the window can do.
class PageKeeping {
 public:
  virtual PageRecovery& recovery() = 0;
  // The attempt the window makes by itself to load a failed address again: after `wait`, or
  // none (nullopt).
  virtual void plan_retry(std::optional<std::chrono::milliseconds> wait) = 0;
  // Whether the window listens for the network's changes, on the recovery's word.
  virtual void listen_to_network(bool listen) = 0;
  // The browser process has ended: a new one, and a new web view in place of the one that
  // asks, made from the loop once the caller has returned.
  virtual void replace_browser() = 0;
  // A top-level load of the page began (true), or its page arrived or the load ended (false).
  virtual void page_loading(bool loading) = 0;

 protected:
  ~PageKeeping() = default;
};

// The Edge web view that fills a window's client area: its controller, settings, document-start
// script, the navigation rule and load events of its description, the "ipc" protocol served
// from the host ipc.localhost, and the posted-message channel. Main thread only; every handler
// the runtime calls runs there, one at a time, and hands protocol requests and posted texts to
// the core from the loop afterwards. What befalls the page (its processes ending or hanging, the
// service out of reach) goes to the window's PageKeeping, and the web view carries out the steps
// that concern its page.
//
// Lifetime: owned by its window, whose description outlives it. Destroying it removes its
// handlers and closes the controller, so no event reaches it afterwards; protocol requests that
// are still waiting for their answer keep what they need themselves.
class EdgeWebView {
 public:
  // Makes the web view inside `parent`, waiting for the runtime's answer (see wait_for_runtime),
  // then sets it up and, once its document-start script is in place (waiting for that too),
  // opens what the recovery says (description.url, unless an earlier web view of the window
  // showed another page). The queue carries answers that arrive on other threads to the main
  // thread. `keeping` outlives the web view.
  static Result<std::unique_ptr<EdgeWebView>> create(ICoreWebView2Environment* environment,
                                                     HWND parent,
                                                     const WindowDescription& description,
                                                     PageKeeping& keeping,
                                                     std::shared_ptr<TaskQueue> queue,
                                                     const std::function<bool()>& stopping);
  ~EdgeWebView();
  EdgeWebView(const EdgeWebView&) = delete;
  EdgeWebView& operator=(const EdgeWebView&) = delete;

  // Gives the web view the rectangle `bounds` of its window's client area.
  void fit(const RECT& bounds);
  // Gives the page the keyboard focus that its window has just received.
  void focus();
  // Tells the web view that its window has moved on the screen, so that what it draws outside
  // the window (drop-down lists, the input method's window) follows.
  void parent_moved();
  // Runs a script in the top-level document, without waiting for its result.
  Status evaluate(std::string_view script);
  // Carries out a step of the recovery: loads its address or shows the window's own page, with
  // the window's next attempt planned. Nothing leaves the planned attempt as it is.
  void carry_out(const RecoveryStep& step);

 private:
  EdgeWebView(webview2::ComPtr<ICoreWebView2Environment> environment,
              webview2::ComPtr<ICoreWebView2Controller> controller,
              webview2::ComPtr<ICoreWebView2> webview, HWND parent,
              const WindowDescription& description, PageKeeping& keeping,
              std::shared_ptr<TaskQueue> queue);

  // edge_web_view.cpp
  Status apply_settings();
  Status watch_navigation();
  Status add_document_script(const std::function<bool()>& stopping);
  Status load(std::string_view url);
  // edge_web_view_recovery.cpp
  Status watch_processes();
  Status watch_reload_keys();
  Status show(const RecoveryStep& step);
  void on_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind, const std::string& shown,
                         PageRecovery::Clock::time_point when);
  void ask_user();
  // web_resource_transport.cpp
  Status serve_protocol();
  Status watch_posted_messages();

  // An event registration, undone (remove_) when the web view goes.
  struct Registration {
    EventRegistrationToken token{};
    HRESULT (STDMETHODCALLTYPE ICoreWebView2::*remove)(EventRegistrationToken) = nullptr;
  };
  Status keep(HRESULT added, const Registration& registration, std::string_view event);
  // Runs `task` from the thread's loop once the runtime's callback that asks has returned,
  // unless this web view has gone by then: what the core does for a page may run a modal loop
  // (a popup menu), which the runtime does not allow inside its callbacks. False when the loop
  // has ended and the task will not run.
  bool after_callback(std::function<void()> task);

  webview2::ComPtr<ICoreWebView2Environment> environment_;
  // A bare 500, made before the first request: the answer for a request when the runtime can
  // make no other, since a request left without one goes on to the network.
  webview2::ComPtr<ICoreWebView2WebResourceResponse> reserve_response_;
  webview2::ComPtr<ICoreWebView2Controller> controller_;
  webview2::ComPtr<ICoreWebView2> webview_;
  HWND parent_;
  const WindowDescription& description_;
  PageKeeping& keeping_;
  std::shared_ptr<TaskQueue> queue_;
  webview2::ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> script_done_;
  std::vector<Registration> registrations_;
  // The controller's one event, the keys.
  std::optional<EventRegistrationToken> keys_registration_;
  // Expires with this object; tasks of after_callback hold it weakly.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace keymoor::platform::windows
