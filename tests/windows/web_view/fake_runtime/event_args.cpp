#include "event_args.h"

#include <utility>

#include "calls.h"
#include "fact_log.h"
#include "out_param.h"
#include "text.h"

namespace keymoor::fake_runtime {
namespace {

using platform::windows::webview2::ComPtr;

class ContentLoading final
    : public Defaults_ICoreWebView2ContentLoadingEventArgs<
          FakeObject<ContentLoading, ICoreWebView2ContentLoadingEventArgs>> {
 public:
  explicit ContentLoading(std::uint64_t id) : id_(id) {}

  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) override {
    call("ICoreWebView2ContentLoadingEventArgs::get_IsErrorPage");
    return give(FALSE, value);
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    call("ICoreWebView2ContentLoadingEventArgs::get_NavigationId");
    return give(id_, value);
  }

 private:
  friend class ComObject<ContentLoading, ICoreWebView2ContentLoadingEventArgs>;
  ~ContentLoading() = default;

  std::uint64_t id_;
};

class NavigationCompleted final
    : public Defaults_ICoreWebView2NavigationCompletedEventArgs<
          FakeObject<NavigationCompleted, ICoreWebView2NavigationCompletedEventArgs>> {
 public:
  explicit NavigationCompleted(std::uint64_t id) : id_(id) {}

  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override {
    call("ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess");
    return give(TRUE, value);
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    call("ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus");
    return give(COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, status);
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    call("ICoreWebView2NavigationCompletedEventArgs::get_NavigationId");
    return give(id_, value);
  }

 private:
  friend class ComObject<NavigationCompleted, ICoreWebView2NavigationCompletedEventArgs>;
  ~NavigationCompleted() = default;

  std::uint64_t id_;
};

class WebMessageReceived final
    : public Defaults_ICoreWebView2WebMessageReceivedEventArgs<
          FakeObject<WebMessageReceived, ICoreWebView2WebMessageReceivedEventArgs>> {
 public:
  WebMessageReceived(std::wstring source, std::wstring text)
      : source_(std::move(source)), text_(std::move(text)) {}

  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
    call("ICoreWebView2WebMessageReceivedEventArgs::get_Source");
    return hand_out(source_, value);
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
    call("ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString");
    return hand_out(text_, value);
  }

 private:
  friend class ComObject<WebMessageReceived, ICoreWebView2WebMessageReceivedEventArgs>;
  ~WebMessageReceived() = default;

  std::wstring source_;
  std::wstring text_;
};

}  // namespace

HRESULT NavigationStarting::get_Uri(LPWSTR* uri) {
  call("ICoreWebView2NavigationStartingEventArgs::get_Uri");
  return hand_out(uri_, uri);
}

HRESULT NavigationStarting::get_IsUserInitiated(BOOL* value) {
  call("ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated");
  return give(TRUE, value);
}

HRESULT NavigationStarting::get_IsRedirected(BOOL* value) {
  call("ICoreWebView2NavigationStartingEventArgs::get_IsRedirected");
  return give(FALSE, value);
}

HRESULT NavigationStarting::get_Cancel(BOOL* cancel) {
  call("ICoreWebView2NavigationStartingEventArgs::get_Cancel");
  return give(cancel_ ? TRUE : FALSE, cancel);
}

HRESULT NavigationStarting::put_Cancel(BOOL cancel) {
  call("ICoreWebView2NavigationStartingEventArgs::put_Cancel");
  fact("navigation." + name_ + ".put_Cancel", cancel);
  cancel_ = cancel != FALSE;
  return S_OK;
}

HRESULT NavigationStarting::get_NavigationId(UINT64* id) {
  call("ICoreWebView2NavigationStartingEventArgs::get_NavigationId");
  return give(id_, id);
}

ComPtr<ICoreWebView2ContentLoadingEventArgs> make_content_loading(std::uint64_t id) {
  return ComPtr<ICoreWebView2ContentLoadingEventArgs>::adopt(new ContentLoading(id));
}

ComPtr<ICoreWebView2NavigationCompletedEventArgs> make_navigation_completed(std::uint64_t id) {
  return ComPtr<ICoreWebView2NavigationCompletedEventArgs>::adopt(new NavigationCompleted(id));
}

ComPtr<ICoreWebView2WebMessageReceivedEventArgs> make_web_message_received(std::wstring source,
                                                                          std::wstring text) {
  return ComPtr<ICoreWebView2WebMessageReceivedEventArgs>::adopt(
      new WebMessageReceived(std::move(source), std::move(text)));
}

}  // namespace keymoor::fake_runtime
