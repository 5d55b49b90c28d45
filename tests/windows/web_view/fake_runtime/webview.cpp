/*
 * Plays the web view for the shell: it records what the shell asks for and raises the runtime's
 * events in the order a page would cause them. Events come from tasks queued with later or
 * later_after, not from inside the shell's own call. navigate, request and post take a
 * continuation that starts the scenario's next step. When a load fails or the page is lost,
 * navigate and loaded park that continuation in held_, and go_on runs it after a later successful
 * load or when a hang ends.
 */
#include "webview.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>

#include "calls.h"
#include "event_args.h"
#include "fact_log.h"
#include "later.h"
#include "out_param.h"
#include "page_trouble.h"
#include "resource_request.h"
#include "resource_requested.h"
#include "resource_response.h"
#include "scenario.h"
#include "settings.h"
#include "text.h"

namespace keymoor::fake_runtime {
namespace {

using platform::windows::webview2::ComPtr;

std::string hresult_text(HRESULT result) {
  char text[16];
  // The text is always ten characters, such as 0x80004005 for E_FAIL, so it fits the buffer with
  // its terminating null.
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// Every handler of the event in turn, as the runtime calls them; one that fails is recorded.
template <class Handler, class Sender, class Args>
void raise(const char* event, const EventHandlers<Handler>& handlers, Sender* sender, Args* args) {
  // A failing handler does not stop the ones after it.
  for (const ComPtr<Handler>& handler : handlers.now()) {
    const HRESULT result = handler->Invoke(sender, args);
    if (FAILED(result)) fact("handler_failed", std::string(event) + " " + hresult_text(result));
  }
}

// The runtime's filter patterns: "*" any run of characters, "?" any one, over the whole URI.
bool glob_matches(std::wstring_view pattern, std::wstring_view text) {
  // star remembers the last "*" in the pattern and resume the place in the text where its run
  // currently ends. On a mismatch the run grows by one character and matching restarts just after
  // the star. With "a*c" and "abcc", the star first takes nothing, then "b", then "bc", after
  // which the last "c" ends both strings.
  std::size_t p = 0, t = 0, star = std::wstring_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = t;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// What the page received, as the test reads it.
void record_response(const std::string& name, ICoreWebView2WebResourceResponse* response) {
  // The facts are named after the request, such as resource.title.status or
  // resource.version.header.content-type. Header names are lowered so that a test need not know
  // how the shell spelled them.
  const std::string key = "resource." + name;
  if (response == nullptr) {
    fact(key + ".response", "none");
    return;
  }
  std::optional<ReceivedResponse> received = receive_response(response);
  if (!received) {
    fact(key + ".response", "not made by the environment");
    return;
  }
  fact(key + ".status", received->status);
  fact(key + ".reason", utf8(received->reason));
  for (const auto& [header, value] : received->headers) {
    fact(key + ".header." + lower_ascii(utf8(header)), utf8(value));
  }
  // Recorded only on failure; the body fact that follows then holds whatever was read before the
  // stream failed.
  if (!received->content_read) fact(key + ".content_read", 0);
  fact(key + ".body", received->body);
}

// about:blank is no web address, so the window's own page uses up neither a navigation error nor a
// service load.
bool is_web_address(std::wstring_view uri) {
  return uri.starts_with(L"https://") || uri.starts_with(L"http://");
}

// Whether the shell's "not responding" dialog shows: a dialog window of this thread, the UI
// thread, with the program's name as its title.
bool dialog_showing() {
  bool found = false;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM result) -> BOOL {
        // Longer names are cut to 15 characters and cannot equal either text, so short buffers are
        // enough. "#32770" is the window class Windows gives its standard dialogs.
        wchar_t class_name[16] = {};
        wchar_t title[16] = {};
        GetClassNameW(window, class_name, 16);
        GetWindowTextW(window, title, 16);
        if (IsWindowVisible(window) && std::wcscmp(class_name, L"#32770") == 0 &&
            std::wcscmp(title, L"Keymoor") == 0) {
          *reinterpret_cast<bool*>(result) = true;
          // Returning FALSE ends the enumeration at the first match.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

const char* key_name(UINT key) { return key == VK_F5 ? "F5" : "other"; }

}  // namespace

FakeWebView::FakeWebView(ICoreWebView2Controller* controller)
    : settings_(make_settings()), controller_(controller) {}

// Returns true when the caller must give up. Navigate, NavigateToString and Reload ask this before
// they record or change anything beyond the call itself.
bool FakeWebView::refused_without_browser(const char* method) {
  if (!browser_gone_) return false;
  fact("breach", std::string(method) + " on a web view whose browser process has ended");
  return true;
}

HRESULT FakeWebView::get_Settings(ICoreWebView2Settings** settings) {
  call("ICoreWebView2::get_Settings");
  return give_reference(settings_, settings);
}

HRESULT FakeWebView::get_Source(LPWSTR* uri) {
  call("ICoreWebView2::get_Source");
  // source_ stays empty until a navigation gets past NavigationStarting without being cancelled.
  return hand_out(source_.empty() ? std::wstring(L"about:blank") : source_, uri);
}

HRESULT FakeWebView::Navigate(LPCWSTR uri) {
  call("ICoreWebView2::Navigate");
  if (uri == nullptr) return E_INVALIDARG;
  if (refused_without_browser("Navigate")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  fact("navigate", utf8(uri));
  hung_ = false;  // a page that did not answer gives way to the new one
  // The first document must find the document-start scripts in place.
  fact("navigate.document_scripts_confirmed", confirmed_scripts_);
  // The first call starts the scenario, which makes its own navigation to the service. Later calls
  // are the shell trying again: they bring no continuation, because the step that was interrupted
  // is waiting in held_.
  if (navigated_) {
    navigate("again", uri, {});
    return S_OK;
  }
  navigated_ = true;
  start_scenario(*this, uri);
  return S_OK;
}

HRESULT FakeWebView::NavigateToString(LPCWSTR html) {
  call("ICoreWebView2::NavigateToString");
  if (html == nullptr) return E_INVALIDARG;
  if (refused_without_browser("NavigateToString")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  fact("navigate_to_string", utf8(html));
  hung_ = false;
  // A document of no origin; the user may then press a key on it.
  navigate("own_page", L"about:blank", [self = ComPtr<FakeWebView>::share(this)] {
    if (const std::optional<UINT> key = key_on_own_page()) self->press(*key);
  });
  return S_OK;
}

HRESULT FakeWebView::Reload() {
  call("ICoreWebView2::Reload");
  if (refused_without_browser("Reload")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  fact("reload", utf8(source_));
  hung_ = false;
  navigate("reload", source_, {});
  return S_OK;
}

// Each pair only passes the registration on to its event's list. The accelerator key event has no
// pair here because it belongs to the controller, which press also names as the sender.
#define KEYMOOR_FAKE_EVENT(Event, Handler, list)                                            \
  HRESULT FakeWebView::add_##Event(Handler* handler, EventRegistrationToken* token) {       \
    call("ICoreWebView2::add_" #Event);                                                      \
    return list.add(handler, token);                                                         \
  }                                                                                          \
  HRESULT FakeWebView::remove_##Event(EventRegistrationToken token) {                       \
    call("ICoreWebView2::remove_" #Event);                                                   \
    return list.remove(token);                                                               \
  }
KEYMOOR_FAKE_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler, starting_)
KEYMOOR_FAKE_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler, loading_)
KEYMOOR_FAKE_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler, completed_)
KEYMOOR_FAKE_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, messages_)
KEYMOOR_FAKE_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, new_windows_)
KEYMOOR_FAKE_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler,
                   resources_)
KEYMOOR_FAKE_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, failures_)
#undef KEYMOOR_FAKE_EVENT

HRESULT FakeWebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  call("ICoreWebView2::AddScriptToExecuteOnDocumentCreated");
  if (script == nullptr) return E_INVALIDARG;
  fact("document_script", utf8(script));
  // The script is listed at once, so the scenario can find the invoke key in it, but it counts as
  // confirmed only when the queued task has run.
  document_scripts_.emplace_back(script);
  // The id is the script's place in the list: "1" for the first, "2" for the second.
  const std::wstring id = std::to_wstring(document_scripts_.size());
  auto confirm = [self = ComPtr<FakeWebView>::share(this),
                  done = ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::
                      share(handler),
                  id] {
    if (done) (void)done->Invoke(S_OK, id.c_str());
    // Counted after the handler returns, so a Navigate made from inside the handler records a
    // count without this script.
    ++self->confirmed_scripts_;
  };
  // KEYMOOR_FAKE_RUNTIME_SLOW_SCRIPT=<ms>: the runtime takes its time, and the user resizes the
  // window meanwhile.
  const std::wstring slow = environment_text(L"KEYMOOR_FAKE_RUNTIME_SLOW_SCRIPT");
  if (!slow.empty()) {
    fact("document_script.waits", 1);
    // The switch must begin with a number, as std::stoul throws on other text.
    later_after(static_cast<unsigned>(std::stoul(slow)), std::move(confirm));
  } else {
    later(std::move(confirm));
  }
  return S_OK;
}

HRESULT FakeWebView::ExecuteScript(LPCWSTR script,
                                   ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  call("ICoreWebView2::ExecuteScript");
  if (script == nullptr) return E_INVALIDARG;
  fact("execute_script", utf8(script));
  later([done = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::share(handler)] {
    // The script is recorded but not run. Its result is the JSON text null, whatever the script
    // says.
    if (done) (void)done->Invoke(S_OK, L"null");
  });
  return S_OK;
}

HRESULT FakeWebView::AddWebResourceRequestedFilter(const LPCWSTR uri,
                                                   const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  call("ICoreWebView2::AddWebResourceRequestedFilter");
  if (uri == nullptr) return E_INVALIDARG;
  fact("filter", utf8(uri) + " context=" + std::to_string(context) + " kinds=document");
  // Only the pattern is kept. The context and source kinds go into the fact for the test to check
  // and play no part in filtered.
  filters_.emplace_back(uri);
  return S_OK;
}

HRESULT FakeWebView::AddWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
  call("ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds");
  if (uri == nullptr) return E_INVALIDARG;
  // The cast to unsigned matters for the mask that selects all kinds, which has every bit set and
  // would otherwise be able to print as -1.
  fact("filter", utf8(uri) + " context=" + std::to_string(context) +
                     " kinds=" + std::to_string(static_cast<unsigned>(kinds)));
  filters_.emplace_back(uri);
  return S_OK;
}

bool FakeWebView::filtered(const std::wstring& uri) const {
  for (const std::wstring& filter : filters_) {
    if (glob_matches(filter, uri)) return true;
  }
  return false;
}

// Runs as a chain of tasks: NavigationStarting, then ContentLoading, then NavigationCompleted.
// Each checks gone() first, because the shell may close the view between two of them, and in that
// case the continuation is dropped. name only labels the facts.
void FakeWebView::navigate(std::string name, std::wstring uri, std::function<void()> then) {
  later([self = ComPtr<FakeWebView>::share(this), name = std::move(name), uri = std::move(uri),
         then = std::move(then)]() mutable {
    if (self->gone()) return;
    const std::uint64_t id = self->next_navigation_++;
    auto args = ComPtr<NavigationStarting>::adopt(new NavigationStarting(name, uri, id));
    fact("navigation." + name + ".starting", utf8(uri));
    raise("NavigationStarting", self->starting_, self.get(), args.get());
    fact("navigation." + name + ".cancelled", args->cancelled() ? 1 : 0);
    if (args->cancelled()) {
      // A cancelled navigation counts as a finished step, so the scenario goes on while source_
      // keeps the old address.
      if (then) then();
      return;
    }
    self->source_ = uri;
    // Asked only after the cancel check, so a navigation the shell refuses does not use up one of
    // the failures the test ordered.
    const std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> error =
        is_web_address(uri) ? next_navigation_error() : std::nullopt;
    // KEYMOOR_FAKE_RUNTIME_SLOW_SERVICE=<ms>: the service's first page takes that long to send
    // anything, as a service that is slow to answer.
    static const unsigned slow_service = [] {
      const std::wstring text = environment_text(L"KEYMOOR_FAKE_RUNTIME_SLOW_SERVICE");
      return text.empty() ? 0U : static_cast<unsigned>(std::wcstoul(text.c_str(), nullptr, 10));
    }();
    // Worked out before the lambda below moves name away. The delay applies only to the step named
    // "service", and only when it has navigation id 1.
    const unsigned wait = name == "service" && id == 1 ? slow_service : 0;
    auto content = [self, name = std::move(name), uri = std::move(uri), id, error,
                    then = std::move(then)]() mutable {
      if (self->gone()) return;
      raise("ContentLoading", self->loading_, self.get(),
            make_content_loading(id, error.has_value()).get());
      later([self, name = std::move(name), uri = std::move(uri), id, error,
             then = std::move(then)]() mutable {
        if (self->gone()) return;
        raise("NavigationCompleted", self->completed_, self.get(),
              make_navigation_completed(id, error).get());
        if (error) {
          fact("navigation." + name + ".failed", *error);
          // The test for an empty continuation protects the parked step. If "service" fails, its
          // continuation waits here; if the retry "again" fails too, it has none and must not
          // overwrite the first.
          if (then) self->held_ = std::move(then);
          return;
        }
        fact("navigation." + name + ".completed", 1);
        self->loaded(uri, std::move(then));
      });
    };
    if (wait > 0) {
      later_after(wait, std::move(content));
    } else {
      later(std::move(content));
    }
  });
}

// Decides what follows a successful load: carry on, hang, or raise process failures. Only web
// addresses count as loads of the service.
void FakeWebView::loaded(const std::wstring& uri, std::function<void()> then) {
  if (!is_web_address(uri)) {
    if (then) then();
    return;
  }
  std::vector<COREWEBVIEW2_PROCESS_FAILED_KIND> failures;
  switch (after_service_load(failures)) {
    case AfterLoad::Nothing:
      go_on(std::move(then));
      return;
    case AfterLoad::Hang:
      if (then) held_ = std::move(then);
      hang();
      return;
    case AfterLoad::Fail:
      break;
  }
  for (const COREWEBVIEW2_PROCESS_FAILED_KIND kind : failures) raise_process_failure(kind);
  // Fail comes with at least one failure, so front exists. The first kind decides for the whole
  // list: the page is lost with its renderer or browser, but not with the processes of the
  // "others" case.
  const bool the_page_goes =
      failures.front() == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
      failures.front() == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  if (the_page_goes) {
    if (then) held_ = std::move(then);
    return;
  }
  // The top-level document lives on: the page goes on once the failures have been told.
  later([self = ComPtr<FakeWebView>::share(this), then = std::move(then)]() mutable {
    if (!self->gone()) self->go_on(std::move(then));
  });
}

void FakeWebView::go_on(std::function<void()> then) {
  // held_ is emptied before the call, so the step runs once and may leave a new continuation
  // there. The parked step goes before the one just finished.
  std::function<void()> held = std::exchange(held_, {});
  if (held) held();
  if (then) then();
}

void FakeWebView::raise_process_failure(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  later([self = ComPtr<FakeWebView>::share(this), kind] {
    if (self->gone()) return;
    fact("process_failed.raised", kind);
    // The web view is closed for good with its browser; its document goes with its renderer.
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) self->browser_gone_ = true;
    raise("ProcessFailed", self->failures_, self.get(), make_process_failed(kind).get());
  });
}

void FakeWebView::hang() {
  hung_ = true;
  unresponsive_reports_ = 0;
  dialog_seen_ = false;
  reports_after_dialog_ = 0;
  report_unresponsive();
}

void FakeWebView::report_unresponsive() {
  // Each report arranges the next one 500 ms later. The chain stops when a new navigation clears
  // hung_ or the view is gone.
  later_after(500, [self = ComPtr<FakeWebView>::share(this)] {
    if (self->gone() || !self->hung_) return;
    // What the shell did about the reports so far: its dialog shows, or not.
    const bool dialog = dialog_showing();
    if (dialog) {
      self->dialog_seen_ = true;
    } else if (self->dialog_seen_) {
      // Counts the turns without a dialog after one has been seen; the count does not start again
      // if the dialog returns.
      ++self->reports_after_dialog_;
    }
    // If the dialog is seen at turn 3 and closed before turn 4, turns 4 to 6 still report, and
    // turn 7 brings the count to 4 and ends the hang after six reports. If no dialog ever shows,
    // the hang ends after 60 reports, about half a minute.
    if (self->reports_after_dialog_ > 3 || self->unresponsive_reports_ == 60) {
      fact("unresponsive.over", self->unresponsive_reports_);
      self->hung_ = false;
      // The page answers again without a new load, so the parked step is resumed from here.
      self->go_on({});
      return;
    }
    ++self->unresponsive_reports_;
    fact("unresponsive.report", std::to_string(self->unresponsive_reports_) +
                                    (dialog ? " dialog shows" : " no dialog"));
    raise("ProcessFailed", self->failures_, self.get(),
          make_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE).get());
    self->report_unresponsive();
  });
}

void FakeWebView::press(UINT key) {
  later([self = ComPtr<FakeWebView>::share(this), key] {
    if (self->gone()) return;
    auto args = ComPtr<AcceleratorKeyPressed>::adopt(new AcceleratorKeyPressed(key));
    raise("AcceleratorKeyPressed", self->keys_, self->controller_, args.get());
    const std::string name = std::string("key.") + key_name(key);
    // Read once all the handlers have returned, as any one of them may have marked the key as
    // handled.
    fact(name + ".handled", args->handled() ? 1 : 0);
    // Not taken by the shell: the engine's own reload of the document shown.
    if (!args->handled() && key == VK_F5) {
      fact(name + ".engine_reload", utf8(self->source_));
      self->navigate("engine_reload", self->source_, {});
    }
  });
}

// The continuation must not be empty, since it is called without a check.
void FakeWebView::request(std::string name, std::wstring method, std::wstring uri,
                          HeaderList headers, std::string body, std::function<void()> then) {
  later([self = ComPtr<FakeWebView>::share(this), name = std::move(name),
         method = std::move(method), uri = std::move(uri), headers = std::move(headers),
         body = std::move(body), then = std::move(then)]() mutable {
    if (self->gone()) return;
    // No handler sees an address that matches none of the filters; the step is simply over.
    if (!self->filtered(uri)) {
      fact("resource." + name + ".filtered_out", 1);
      then();
      return;
    }
    // Settling can happen inside a call of the shell's (a deferral's Complete): what follows it
    // waits for a task of its own.
    auto settled = [name, then = std::move(then)](ICoreWebView2WebResourceResponse* response) {
      record_response(name, response);
      later(then);
    };
    // This task's reference ends with the task. After that only a deferral or a reference the
    // shell kept holds the arguments, and releasing them unanswered is recorded as a breach.
    auto args = ComPtr<ResourceRequested>::adopt(new ResourceRequested(
        name, make_resource_request(std::move(method), std::move(uri), std::move(headers), body),
        std::move(settled)));
    raise("WebResourceRequested", self->resources_, self.get(), args.get());
    // Must follow raise: it closes the time for taking deferrals and settles at once if none is
    // open.
    args->handlers_returned();
  });
}

void FakeWebView::post(std::wstring text, std::function<void()> then) {
  later([self = ComPtr<FakeWebView>::share(this), text = std::move(text),
         then = std::move(then)]() mutable {
    if (self->gone()) return;
    // The message carries the address of the document shown now, which is what the shell can judge
    // the sender by.
    raise("WebMessageReceived", self->messages_, self.get(),
          make_web_message_received(self->source_, std::move(text)).get());
    then();
  });
}

void FakeWebView::close() {
  // Set before the lists are emptied, so the view already counts as closed while its handlers are
  // being let go.
  closed_ = true;
  starting_.clear();
  loading_.clear();
  completed_.clear();
  messages_.clear();
  new_windows_.clear();
  resources_.clear();
  failures_.clear();
  keys_.clear();
}

}  // namespace keymoor::fake_runtime
