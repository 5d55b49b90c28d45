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
// from the UI thread's loop, one event per task, when the scenario says so. Its events reach
// the shell until the controller closes.
class FakeWebView final : public WebViewBase {
 public:
  FakeWebView();

  // ICoreWebView2
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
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
  // NavigationCompleted, each in a task of its own.
  void navigate(std::string name, std::wstring uri, std::function<void()> then);
  // A request of the page; over once it is settled (see ResourceRequested). One that no filter
  // covers reaches no handler and is recorded as "resource.<name>.filtered_out=1".
  void request(std::string name, std::wstring method, std::wstring uri, HeaderList headers,
               std::string body, std::function<void()> then);
  // A text the top-level document posts.
  void post(std::wstring text, std::function<void()> then);

  const std::vector<std::wstring>& document_scripts() const { return document_scripts_; }
  // The controller closed: every handler goes, and no event is raised any more.
  void close();

 private:
  friend class ComObject<FakeWebView, ICoreWebView2_22, ICoreWebView2, ICoreWebView2_2,
                         ICoreWebView2_3>;
  ~FakeWebView() = default;

  bool filtered(const std::wstring& uri) const;

  platform::windows::webview2::ComPtr<ICoreWebView2Settings> settings_;
  std::wstring source_;
  std::vector<std::wstring> document_scripts_;
  std::vector<std::wstring> filters_;
  std::uint64_t next_navigation_ = 1;
  long long confirmed_scripts_ = 0;
  bool navigated_ = false;
  EventHandlers<ICoreWebView2NavigationStartingEventHandler> starting_{"NavigationStarting"};
  EventHandlers<ICoreWebView2ContentLoadingEventHandler> loading_{"ContentLoading"};
  EventHandlers<ICoreWebView2NavigationCompletedEventHandler> completed_{"NavigationCompleted"};
  EventHandlers<ICoreWebView2WebMessageReceivedEventHandler> messages_{"WebMessageReceived"};
  EventHandlers<ICoreWebView2NewWindowRequestedEventHandler> new_windows_{"NewWindowRequested"};
  EventHandlers<ICoreWebView2WebResourceRequestedEventHandler> resources_{"WebResourceRequested"};
};

}  // namespace keymoor::fake_runtime
