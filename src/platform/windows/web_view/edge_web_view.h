#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/shell.h"
#include "platform/windows/loop/message_loop.h"
#include "platform/windows/web_view/webview2/com_ptr.h"
#include "platform/windows/web_view/webview2/interfaces.h"

namespace keymoor::platform::windows {

// The Edge web view that fills a window's client area: its controller, settings, document-start
// script, the navigation rule and load events of its description, the "ipc" protocol served
// from the host ipc.localhost, and the posted-message channel. Main thread only; every handler
// the runtime calls runs there, one at a time, and hands protocol requests and posted texts to
// the core from the loop afterwards.
//
// Lifetime: owned by its window, whose description outlives it. Destroying it removes its
// handlers and closes the controller, so no event reaches it afterwards; protocol requests that
// are still waiting for their answer keep what they need themselves.
class EdgeWebView {
 public:
  // Makes the web view inside `parent`, waiting for the runtime's answer (see wait_for_runtime),
  // then sets it up and starts loading description.url once its document-start script is in
  // place (waiting for that too). The queue carries answers that arrive on other threads to the
  // main thread.
  static Result<std::unique_ptr<EdgeWebView>> create(ICoreWebView2Environment* environment,
                                                     HWND parent,
                                                     const WindowDescription& description,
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

 private:
  EdgeWebView(webview2::ComPtr<ICoreWebView2Environment> environment,
              webview2::ComPtr<ICoreWebView2Controller> controller,
              webview2::ComPtr<ICoreWebView2> webview, const WindowDescription& description,
              std::shared_ptr<TaskQueue> queue);

  // edge_web_view.cpp
  Status apply_settings();
  Status watch_navigation();
  Status add_document_script(const std::function<bool()>& stopping);
  Status load(std::string_view url);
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
  const WindowDescription& description_;
  std::shared_ptr<TaskQueue> queue_;
  webview2::ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> script_done_;
  std::vector<Registration> registrations_;
  // Expires with this object; tasks of after_callback hold it weakly.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace keymoor::platform::windows
