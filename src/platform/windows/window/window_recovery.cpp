// What the window does to keep its page alive: making its web view, a new browser and web view
// in place of ones whose browser ended, the timer that loads a failed address again, listening
// to the network while that is worth something, and the line that shows a slow load.

#include <utility>

#include "platform/windows/web_view/edge_web_view.h"
#include "platform/windows/window/window.h"

namespace keymoor::platform::windows {

Status Win32Window::make_web_view(const std::function<bool()>& stopping) {
  // The waits below run the thread's messages: the window may be closed, and this object
  // dropped, before they end. Nothing of it is touched then.
  const std::weak_ptr<int> alive = alive_;
  const EnvironmentSource environments = environments_;
  // The environment of the web view before, if there was one, is one whose browser ended.
  auto environment = environments(environment_.get(), stopping);
  if (alive.expired()) return fail("the window is gone");
  if (!environment) return std::unexpected(environment.error());
  auto made =
      EdgeWebView::create(environment->get(), window_, description_, *this, queue_, stopping);
  if (alive.expired()) return fail("the window is gone");
  if (!made) return std::unexpected(made.error());
  if (Status open = check_alive(); !open) return open;
  environment_ = std::move(*environment);
  web_view_ = std::move(*made);
  if (!loading_line_) {
    // Without it a slow load is only a blank page: the window does without, and says nothing.
    if (auto line = LoadingLine::create(window_)) loading_line_ = std::move(*line);
  }
  // The web view was sized before the runtime's waits, and WM_SIZE finds no web view until
  // now: a maximise, snap or DPI change meanwhile would leave it at the old bounds.
  RECT client{};
  if (GetClientRect(window_, &client)) web_view_->fit(client);
  // A window shown before its web view came took the focus itself.
  if (GetFocus() == window_) web_view_->focus();
  return {};
}

void Win32Window::replace_browser() {
  // From the loop: the web view that asks is inside a call of its own, and goes. A web view
  // still being made (the window has none yet) fails by itself, and whoever makes it hears so.
  (void)queue_->post([this, alive = std::weak_ptr<int>(alive_)] {
    if (!alive.expired() && web_view_) make_new_browser();
  });
}

void Win32Window::make_new_browser() {
  if (window_ == nullptr || replacing_browser_) return;
  replacing_browser_ = true;
  const std::weak_ptr<int> alive = alive_;
  // The old web view goes first, its controller closed: its browser has ended, and the new
  // one starts from nothing of it. What the page kept goes with its document, as it does
  // whenever a new document starts.
  web_view_.reset();
  plan_retry(std::nullopt);
  auto stopping = [alive, stopping = stopping_] { return alive.expired() || stopping(); };
  const Status made = make_web_view(stopping);
  if (alive.expired()) return;
  replacing_browser_ = false;
  // No browser could be started: the retry timer tries again, as it does for a service that
  // does not answer.
  if (!made) plan_retry(kBrowserRetry);
}

void Win32Window::page_loading(bool loading) {
  if (loading_line_) loading_line_->loading(loading);
}

void Win32Window::plan_retry(std::optional<std::chrono::milliseconds> wait) {
  if (window_ == nullptr) return;
  if (wait) {
    SetTimer(window_, kRetryTimer, static_cast<UINT>(wait->count()), nullptr);
  } else {
    KillTimer(window_, kRetryTimer);
  }
}

void Win32Window::on_retry_timer() {
  KillTimer(window_, kRetryTimer);
  if (web_view_) {
    web_view_->carry_out(recovery_.retry_due());
  } else if (!replacing_browser_) {
    make_new_browser();
  }
}

void Win32Window::listen_to_network(bool listen) {
  if (listen == (network_ != nullptr)) return;
  if (!listen) {
    network_.reset();
    return;
  }
  network_ = NetworkChangeWatch::start(queue_, [this] { on_network_changed(); });
}

void Win32Window::on_network_changed() {
  if (web_view_) web_view_->carry_out(recovery_.network_back());
}

}  // namespace keymoor::platform::windows
