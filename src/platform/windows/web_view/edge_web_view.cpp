#include "platform/windows/web_view/edge_web_view.h"

#include <string>
#include <utility>

#include "platform/document_script.h"
#include "platform/windows/system/os_error.h"
#include "platform/windows/system/text.h"
#include "platform/windows/web_view/ipc_script.h"
#include "platform/windows/web_view/runtime_wait.h"
#include "platform/windows/web_view/web_view_status.h"
#include "platform/windows/web_view/webview2/handler.h"
#include "platform/windows/web_view/webview2/task_text.h"

namespace keymoor::platform::windows {

using webview2::ComPtr;
using webview2::make_handler;
using webview2::TaskText;

namespace {

std::string source_of(ICoreWebView2* webview) {
  TaskText source;
  if (webview == nullptr || FAILED(webview->get_Source(source.put()))) return {};
  return narrow(source.view());
}

}  // namespace

Result<std::unique_ptr<EdgeWebView>> EdgeWebView::create(ICoreWebView2Environment* environment,
                                                         HWND parent,
                                                         const WindowDescription& description,
                                                         PageKeeping& keeping,
                                                         std::shared_ptr<TaskQueue> queue,
                                                         const std::function<bool()>& stopping) {
  struct Outcome {
    bool answered = false;
    HRESULT result = E_FAIL;
    ComPtr<ICoreWebView2Controller> controller;
  };
  auto outcome = std::make_shared<Outcome>();
  auto completed = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [outcome](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
        RuntimeCallbackScope scope;
        outcome->answered = true;
        outcome->result = result;
        outcome->controller = ComPtr<ICoreWebView2Controller>::share(controller);
        return S_OK;
      });
  if (Status asked =
          web_view_status(environment->CreateCoreWebView2Controller(parent, completed.get()), "be created");
      !asked) {
    return std::unexpected(asked.error());
  }
  if (Status waited =
          wait_for_runtime([&] { return outcome->answered; }, stopping, "creating the web view");
      !waited) {
    return std::unexpected(waited.error());
  }
  if (Status made = web_view_status(FAILED(outcome->result) ? outcome->result
                          : outcome->controller   ? S_OK
                                                  : E_POINTER,
                          "be created");
      !made) {
    return std::unexpected(made.error());
  }
  ComPtr<ICoreWebView2Controller> controller = std::move(outcome->controller);
  ComPtr<ICoreWebView2> webview;
  if (Status got = web_view_status(controller->get_CoreWebView2(webview.put()), "be reached"); !got) {
    (void)controller->Close();
    return std::unexpected(got.error());
  }

  std::unique_ptr<EdgeWebView> made(new EdgeWebView(
      ComPtr<ICoreWebView2Environment>::share(environment), std::move(controller),
      std::move(webview), parent, description, keeping, std::move(queue)));
  RECT client{};
  GetClientRect(parent, &client);
  made->fit(client);
  // Every handler is in place before the first navigation, so that none of its events is missed.
  Status ready = made->apply_settings();
  if (ready) ready = made->watch_navigation();
  if (ready) ready = made->serve_protocol();
  if (ready) ready = made->watch_posted_messages();
  if (ready) ready = made->watch_processes();
  if (ready) ready = made->watch_reload_keys();
  if (ready) ready = made->add_document_script(stopping);
  if (ready) ready = made->show(keeping.recovery().opening(description.url));
  if (!ready) return std::unexpected(ready.error());
  return made;
}

EdgeWebView::EdgeWebView(ComPtr<ICoreWebView2Environment> environment,
                         ComPtr<ICoreWebView2Controller> controller, ComPtr<ICoreWebView2> webview,
                         HWND parent, const WindowDescription& description, PageKeeping& keeping,
                         std::shared_ptr<TaskQueue> queue)
    : environment_(std::move(environment)),
      controller_(std::move(controller)),
      webview_(std::move(webview)),
      parent_(parent),
      description_(description),
      keeping_(keeping),
      queue_(std::move(queue)) {
  script_done_ = make_handler<ICoreWebView2ExecuteScriptCompletedHandler>(
      [](HRESULT, LPCWSTR) -> HRESULT { return S_OK; });  // results are not wanted
}

EdgeWebView::~EdgeWebView() {
  // Handlers capture this object: none may be called once it is gone.
  for (const Registration& registration : registrations_) {
    (void)(webview_.get()->*registration.remove)(registration.token);
  }
  if (keys_registration_) (void)controller_->remove_AcceleratorKeyPressed(*keys_registration_);
  (void)controller_->Close();
}

Status EdgeWebView::keep(HRESULT added, const Registration& registration, std::string_view event) {
  if (Status ok = web_view_status(added, "watch " + std::string(event)); !ok) return ok;
  registrations_.push_back(registration);
  return {};
}

bool EdgeWebView::after_callback(std::function<void()> task) {
  return queue_->post([alive = std::weak_ptr<int>(alive_), task = std::move(task)] {
    if (!alive.expired()) task();
  });
}

void EdgeWebView::fit(const RECT& bounds) {
  // A failure leaves the web view where it was; the next resize tries again.
  (void)controller_->put_Bounds(bounds);
}

void EdgeWebView::focus() {
  // Best effort, like the focus change that asked for it.
  (void)controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void EdgeWebView::parent_moved() { (void)controller_->NotifyParentWindowPositionChanged(); }

Status EdgeWebView::evaluate(std::string_view script) {
  return web_view_status(webview_->ExecuteScript(widen(script).c_str(), script_done_.get()), "run a script");
}

Status EdgeWebView::apply_settings() {
  ComPtr<ICoreWebView2Settings> settings;
  if (Status got = web_view_status(webview_->get_Settings(settings.put()), "give its settings"); !got)
    return got;
  const HRESULT results[] = {
      settings->put_IsScriptEnabled(TRUE),     settings->put_IsWebMessageEnabled(TRUE),
      settings->put_AreDevToolsEnabled(FALSE), settings->put_IsZoomControlEnabled(FALSE),
      settings->put_IsStatusBarEnabled(FALSE), settings->put_AreDefaultContextMenusEnabled(TRUE),
  };
  for (HRESULT result : results) {
    if (Status set = web_view_status(result, "take its settings"); !set) return set;
  }
  // The newer settings are there from some runtime version on; an older runtime has its own
  // defaults for them (keys on, pinch zoom and swipes on: the closest it comes).
  if (auto keys = settings.as<ICoreWebView2Settings3>()) {
    (void)keys->put_AreBrowserAcceleratorKeysEnabled(TRUE);
  }
  // What the user types into the vault's fields (names, card numbers, addresses, notes,
  // passwords) is the vault's to keep, encrypted: the engine's profile must store none of it.
  if (auto autofill = settings.as<ICoreWebView2Settings4>()) {
    (void)autofill->put_IsGeneralAutofillEnabled(FALSE);
    (void)autofill->put_IsPasswordAutosaveEnabled(FALSE);
  }
  if (auto pinch = settings.as<ICoreWebView2Settings5>())
    (void)pinch->put_IsPinchZoomEnabled(FALSE);
  if (auto swipe = settings.as<ICoreWebView2Settings6>()) {
    (void)swipe->put_IsSwipeNavigationEnabled(FALSE);
  }
  return {};
}

Status EdgeWebView::watch_navigation() {
  auto starting = make_handler<ICoreWebView2NavigationStartingEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
        RuntimeCallbackScope scope;
        TaskText uri;
        if (FAILED(args->get_Uri(uri.put()))) {
          return description_.on_navigation ? args->put_Cancel(TRUE) : S_OK;  // nothing to judge
        }
        const std::string address = narrow(uri.view());
        UINT64 id = 0;
        (void)args->get_NavigationId(&id);
        // The window's own page is not the service's: no rule judges it.
        if (keeping_.recovery().navigation_starting(id, address)) return S_OK;
        if (description_.on_navigation &&
            description_.on_navigation(address) == NavigationDecision::Cancel) {
          return args->put_Cancel(TRUE);
        }
        // The address that fails, if it does, is the one the window's own page offers again.
        keeping_.recovery().navigation_admitted(id, address);
        keeping_.page_loading(true);
        return S_OK;
      });
  Registration registration{.token = {}, .remove = &ICoreWebView2::remove_NavigationStarting};
  if (Status kept = keep(webview_->add_NavigationStarting(starting.get(), &registration.token),
                         registration, "navigations");
      !kept) {
    return kept;
  }

  // Content loading is the moment the new document takes over the view: what was meant for
  // the one before must not reach it.
  auto loading = make_handler<ICoreWebView2ContentLoadingEventHandler>(
      [this](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
        RuntimeCallbackScope scope;
        keeping_.page_loading(false);
        keeping_.recovery().document_started();
        if (description_.on_page_load)
          description_.on_page_load(PageLoadKind::Started, source_of(sender));
        return S_OK;
      });
  registration = {.token = {}, .remove = &ICoreWebView2::remove_ContentLoading};
  if (Status kept = keep(webview_->add_ContentLoading(loading.get(), &registration.token),
                         registration, "content loading");
      !kept) {
    return kept;
  }

  auto completed = make_handler<ICoreWebView2NavigationCompletedEventHandler>(
      [this](ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) -> HRESULT {
        RuntimeCallbackScope scope;
        keeping_.page_loading(false);
        if (description_.on_page_load)
          description_.on_page_load(PageLoadKind::Finished, source_of(sender));
        BOOL succeeded = FALSE;
        COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
        UINT64 id = 0;
        if (FAILED(args->get_IsSuccess(&succeeded)) || FAILED(args->get_NavigationId(&id))) {
          return S_OK;  // nothing to go by
        }
        if (!succeeded) (void)args->get_WebErrorStatus(&status);
        PageRecovery& recovery = keeping_.recovery();
        const bool was_own_page = recovery.showing_own_page();
        const RecoveryStep step = recovery.navigation_completed(id, succeeded != FALSE, status);
        // A document of the service arrived: whatever failed before answers again.
        if (was_own_page && !recovery.showing_own_page()) keeping_.plan_retry(std::nullopt);
        // Navigating only asks the runtime and runs no loop of the thread's: it may be done
        // from inside the runtime's callback.
        carry_out(step);
        keeping_.listen_to_network(recovery.wants_network());
        return S_OK;
      });
  registration = {.token = {}, .remove = &ICoreWebView2::remove_NavigationCompleted};
  if (Status kept = keep(webview_->add_NavigationCompleted(completed.get(), &registration.token),
                         registration, "completed navigations");
      !kept) {
    return kept;
  }

  // window.open and target "_blank": handled, and no window given, so nothing opens.
  auto new_window = make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
      [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
        RuntimeCallbackScope scope;
        return args->put_Handled(TRUE);
      });
  registration = {.token = {}, .remove = &ICoreWebView2::remove_NewWindowRequested};
  return keep(webview_->add_NewWindowRequested(new_window.get(), &registration.token), registration,
              "new-window requests");
}

Status EdgeWebView::add_document_script(const std::function<bool()>& stopping) {
  const std::wstring script = widen(platform::document_start_script(
      description_.document_start_origin, kIpcScript, description_.document_start_scripts));
  // The script is in place only once the runtime says so, and the first document must have it.
  struct Outcome {
    bool answered = false;
    HRESULT result = E_FAIL;
  };
  auto outcome = std::make_shared<Outcome>();
  auto added = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      [outcome](HRESULT result, LPCWSTR) -> HRESULT {
        RuntimeCallbackScope scope;
        outcome->answered = true;
        outcome->result = result;
        return S_OK;
      });
  if (Status asked =
          web_view_status(webview_->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.get()),
                "take its document-start script");
      !asked) {
    return asked;
  }
  if (Status waited = wait_for_runtime([&] { return outcome->answered; }, stopping,
                                       "adding the document-start script");
      !waited) {
    return waited;
  }
  return web_view_status(outcome->result, "take its document-start script");
}

Status EdgeWebView::load(std::string_view url) {
  return web_view_status(webview_->Navigate(widen(url).c_str()), "load " + std::string(url));
}

}  // namespace keymoor::platform::windows
