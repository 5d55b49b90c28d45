// What EdgeWebView does when its page cannot be shown: it hears of its processes ending or
// hanging and of the reload key, and carries out the recovery's steps (page_recovery.h).

#include <string>

#include "platform/windows/system/os_error.h"
#include "platform/windows/system/text.h"
#include "platform/windows/web_view/edge_web_view.h"
#include "platform/windows/web_view/runtime_wait.h"
#include "platform/windows/web_view/unresponsive_dialog.h"
#include "platform/windows/web_view/web_view_status.h"
#include "platform/windows/web_view/webview2/handler.h"
#include "platform/windows/web_view/webview2/task_text.h"

namespace keymoor::platform::windows {

using webview2::make_handler;
using webview2::TaskText;

Status EdgeWebView::watch_processes() {
  auto failed = make_handler<ICoreWebView2ProcessFailedEventHandler>(
      [this](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
        RuntimeCallbackScope scope;
        COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
        if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
        TaskText source;
        std::string shown;
        if (sender != nullptr && SUCCEEDED(sender->get_Source(source.put()))) {
          shown = narrow(source.view());
        }
        // What follows may replace this web view or ask the user in a dialog, neither of which
        // the runtime allows inside its callback.
        (void)after_callback(
            [this, kind, shown = std::move(shown), when = PageRecovery::Clock::now()] {
              on_process_failed(kind, shown, when);
            });
        return S_OK;
      });
  Registration registration{.token = {}, .remove = &ICoreWebView2::remove_ProcessFailed};
  return keep(webview_->add_ProcessFailed(failed.get(), &registration.token), registration,
              "its processes");
}

void EdgeWebView::on_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind, const std::string& shown,
                                    PageRecovery::Clock::time_point when) {
  PageRecovery& recovery = keeping_.recovery();
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      // The engine has put a page of its own in the view already: the service's comes back.
      carry_out(recovery.render_process_ended(shown, when));
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      // The web view is closed for good with its browser.
      recovery.browser_process_ended(shown, when);
      keeping_.replace_browser();
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      if (recovery.unresponsive_reported(when)) ask_user();
      break;
    default:
      // A frame's, a helper's or the GPU's process, or a kind a newer runtime names: the engine
      // starts those again itself, and the page goes on.
      break;
  }
}

void EdgeWebView::ask_user() {
  const std::weak_ptr<int> alive = alive_;
  const UnresponsiveAnswer answer = ask_about_unresponsive_page(parent_);
  // The dialog ran the thread's messages: a new browser may have replaced this web view, or
  // the window may have closed.
  if (alive.expired()) return;
  keeping_.recovery().unresponsive_answered(PageRecovery::Clock::now());
  // The runtime offers no way to end a hung render process: a reload is what can be asked.
  if (answer == UnresponsiveAnswer::Reload) (void)webview_->Reload();
}

Status EdgeWebView::watch_reload_keys() {
  // Keys reach the engine before the page; while the window's own page shows, reloading it
  // would bring back the same page, when what the user wants is the address that failed.
  auto pressed = make_handler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
      [this](ICoreWebView2Controller*,
             ICoreWebView2AcceleratorKeyPressedEventArgs* args) -> HRESULT {
        RuntimeCallbackScope scope;
        if (!keeping_.recovery().showing_own_page()) return S_OK;
        COREWEBVIEW2_KEY_EVENT_KIND kind{};
        UINT key = 0;
        if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) {
          return S_OK;
        }
        if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN ||
            (key != VK_F5 && key != VK_BROWSER_REFRESH)) {
          return S_OK;
        }
        (void)args->put_Handled(TRUE);
        COREWEBVIEW2_PHYSICAL_KEY_STATUS status{};
        if (SUCCEEDED(args->get_PhysicalKeyStatus(&status)) && status.WasKeyDown) {
          return S_OK;  // a key held down asks once
        }
        // The engine waits for this handler before it goes on with any input: the load is
        // asked for afterwards.
        (void)after_callback([this] { carry_out(keeping_.recovery().reload_asked()); });
        return S_OK;
      });
  EventRegistrationToken token{};
  if (Status kept =
          web_view_status(controller_->add_AcceleratorKeyPressed(pressed.get(), &token), "watch the keys");
      !kept) {
    return kept;
  }
  keys_registration_ = token;
  return {};
}

Status EdgeWebView::show(const RecoveryStep& step) {
  if (step.kind == RecoveryStep::Kind::ShowOwnPage) {
    // A document of no origin (about:blank): the document-start script's guard gives it
    // nothing of the bridge.
    return web_view_status(webview_->NavigateToString(widen(step.page).c_str()), "show the window's page");
  }
  return load(step.address);
}

void EdgeWebView::carry_out(const RecoveryStep& step) {
  if (step.kind == RecoveryStep::Kind::Nothing) return;
  keeping_.plan_retry(std::nullopt);  // the step replaces whatever attempt was planned
  // A runtime that refuses leaves the view as it is; the next attempt or the user's reload asks
  // again.
  (void)show(step);
  if (step.kind == RecoveryStep::Kind::ShowOwnPage && step.retry_after) {
    keeping_.plan_retry(*step.retry_after);
  }
  keeping_.listen_to_network(keeping_.recovery().wants_network());
}

}  // namespace keymoor::platform::windows
