#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "defaults.h"
#include "event_handlers.h"
#include "headers.h"

namespace keymoor::fake_runtime {

class FakeWebView;
using WebViewBase = Defaults_ICoreWebView2_22<
    Defaults_ICoreWebView2_3<Defaults_ICoreWebView2_2<Defaults_ICoreWebView2<FakeObject<
        FakeWebView, ICoreWebView2_22, ICoreWebView2, ICoreWebView2_2, ICoreWebView2_3>>>>>;

// The web view: what the shell sets up on it is recorded, and what a page would do is raised
// from the UI thread's loop, one event per task, when the scenario says so; so is what goes
// wrong with the page when the run asks for it (page_trouble.h). Its events reach the shell
// until the controller closes.
class FakeWebView final : public WebViewBase {
 public:
  // `controller` holds this web view, and is the sender of its key events.
  explicit FakeWebView(ICoreWebView2Controller* controller);

  // ICoreWebView2
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override;
  HRESULT STDMETHODCALLTYPE Reload() override;
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(
      ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                               EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE
  add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                          EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
      ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
      ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE
  add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                           EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
      const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  // ICoreWebView2_22
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override;

  // What a page does, raised later; `then` runs once it is over. A top-level navigation to
  // `uri`: NavigationStarting, and unless a handler cancels it, ContentLoading and
  // NavigationCompleted, each in a task of its own. A navigation that fails, or whose page's
  // processes then fail, holds `then` back until a later one of a web address loads.
  void navigate(std::string name, std::wstring uri, std::function<void()> then);
  // A request of the page; over once it is settled (see ResourceRequested). One that no filter
  // covers reaches no handler and is recorded as "resource.<name>.filtered_out=1".
  void request(std::string name, std::wstring method, std::wstring uri, HeaderList headers,
               std::string body, std::function<void()> then);
  // A text the top-level document posts.
  void post(std::wstring text, std::function<void()> then);

  const std::vector<std::wstring>& document_scripts() const { return document_scripts_; }
  // The controller's AcceleratorKeyPressed, raised from here with the controller as sender.
  EventHandlers<ICoreWebView2AcceleratorKeyPressedEventHandler>& keys() { return keys_; }
  // The controller closed: every handler goes, and no event is raised any more.
  void close();

 private:
  friend class ComObject<FakeWebView, ICoreWebView2_22, ICoreWebView2, ICoreWebView2_2,
                         ICoreWebView2_3>;
  ~FakeWebView() = default;

  bool filtered(const std::wstring& uri) const;
  bool gone() const { return closed_; }
  // A call the runtime refuses once the browser process has ended: the shell must make a new
  // web view instead.
  bool refused_without_browser(const char* method);
  // After a load of `uri` that succeeded: what the run asks to go wrong next, or else what a
  // failure held back, and `then`.
  void loaded(const std::wstring& uri, std::function<void()> then);
  void go_on(std::function<void()> then);
  void raise_process_failure(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  // The page stops answering: reported every half second until the shell loads it again, or
  // until the shell's dialog has come and gone and three more reports found none (the page
  // answers again by itself), or a minute at most.
  void hang();
  void report_unresponsive();
  void press(UINT key);

  platform::windows::webview2::ComPtr<ICoreWebView2Settings> settings_;
  std::wstring source_;
  std::vector<std::wstring> document_scripts_;
  std::vector<std::wstring> filters_;
  std::uint64_t next_navigation_ = 1;
  long long confirmed_scripts_ = 0;
  bool navigated_ = false;
  bool closed_ = false;
  bool browser_gone_ = false;
  ICoreWebView2Controller* controller_;
  std::function<void()> held_;  // what a failure holds back
  // A hung page: its reports so far, and those after the shell's dialog was seen and went.
  bool hung_ = false;
  int unresponsive_reports_ = 0;
  bool dialog_seen_ = false;
  int reports_after_dialog_ = 0;
  EventHandlers<ICoreWebView2NavigationStartingEventHandler> starting_{"NavigationStarting"};
  EventHandlers<ICoreWebView2ContentLoadingEventHandler> loading_{"ContentLoading"};
  EventHandlers<ICoreWebView2NavigationCompletedEventHandler> completed_{"NavigationCompleted"};
  EventHandlers<ICoreWebView2WebMessageReceivedEventHandler> messages_{"WebMessageReceived"};
  EventHandlers<ICoreWebView2NewWindowRequestedEventHandler> new_windows_{"NewWindowRequested"};
  EventHandlers<ICoreWebView2WebResourceRequestedEventHandler> resources_{"WebResourceRequested"};
  EventHandlers<ICoreWebView2ProcessFailedEventHandler> failures_{"ProcessFailed"};
  EventHandlers<ICoreWebView2AcceleratorKeyPressedEventHandler> keys_{"AcceleratorKeyPressed"};
};

}  // namespace keymoor::fake_runtime
