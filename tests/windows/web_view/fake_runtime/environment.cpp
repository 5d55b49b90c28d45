/*
 * Plays the WebView2 environment: it starts the making of a controller and builds responses for
 * intercepted requests. A controller request is checked and its parent window recorded at once,
 * but the outcome reaches the completion handler from a task queued with later or later_after,
 * after the call has returned S_OK. Responses and the version string are handed back within the
 * call itself.
 */
#include "environment.h"

#include <windows.h>

#include <string>

#include "calls.h"
#include "controller.h"
#include "defaults.h"
#include "fact_log.h"
#include "later.h"
#include "out_param.h"
#include "resource_response.h"
#include "text.h"

namespace keymoor::fake_runtime {
namespace {

using platform::windows::webview2::ComPtr;

constexpr wchar_t kBrowserVersion[] = L"143.0.3650.58";

// The window the web view goes into, as the user sees it when the web view is made.
void record_parent(HWND parent) {
  fact("controller.parent.is_window", IsWindow(parent) ? 1 : 0);
  const int length = GetWindowTextLengthW(parent);
  // The length leaves out the terminator, so the buffer gets one place more, and the resize cuts
  // it to what was really copied. A title of 4 characters takes 5 places and ends as 4.
  std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
  title.resize(static_cast<std::size_t>(GetWindowTextW(parent, title.data(), length + 1)));
  fact("controller.parent.title", utf8(title));
  RECT client{};
  GetClientRect(parent, &client);
  fact("controller.parent.client", rect_text(client));
  RECT outer{};
  GetWindowRect(parent, &outer);
  fact("controller.parent.window", rect_text(outer));
  MONITORINFO monitor{};
  // GetMonitorInfoW fails unless the structure's size is filled in first.
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(parent, MONITOR_DEFAULTTONEAREST), &monitor)) {
    fact("controller.parent.work_area", rect_text(monitor.rcWork));
  }
}

class FakeEnvironment final
    : public Defaults_ICoreWebView2Environment<
          FakeObject<FakeEnvironment, ICoreWebView2Environment>> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    call("ICoreWebView2Environment::CreateCoreWebView2Controller");
    if (handler == nullptr) return E_POINTER;
    if (!IsWindow(parent)) return E_INVALIDARG;
    record_parent(parent);
    // The task holds its own reference to the handler, because the caller may release its one as
    // soon as this call returns. The parent is a plain handle that keeps nothing alive, hence the
    // second IsWindow check.
    auto create = [parent, done = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::
                               share(handler)] {
      // The runtime gives up on a parent that went away meanwhile.
      if (!IsWindow(parent)) {
        fact("controller.aborted", 1);
        (void)done->Invoke(E_ABORT, nullptr);
        return;
      }
      (void)done->Invoke(S_OK, make_controller(parent).get());
    };
    // KEYMOOR_FAKE_RUNTIME_SLOW_CONTROLLER=<ms>: a cold start, during which the user may close
    // the window.
    const std::wstring slow = environment_text(L"KEYMOOR_FAKE_RUNTIME_SLOW_CONTROLLER");
    if (!slow.empty()) {
      fact("controller.creation_waits", 1);
      // The text is read as a decimal number of milliseconds: "1500" delays the handler by 1.5
      // seconds.
      later_after(static_cast<unsigned>(std::stoul(slow)), std::move(create));
    } else {
      later(std::move(create));
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(
      IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
      ICoreWebView2WebResourceResponse** response) override {
    call("ICoreWebView2Environment::CreateWebResourceResponse");
    static int made = 0;
    // The count goes up on each call, and the first response of the process does not ask
    // made_to_fail at all. A requested failure therefore starts with the second response.
    if (made++ > 0 && made_to_fail(L"CreateWebResourceResponse")) {
      if (response != nullptr) *response = nullptr;
      return E_OUTOFMEMORY;
    }
    return give_reference(make_resource_response(content, status, reason, headers), response);
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override {
    call("ICoreWebView2Environment::get_BrowserVersionString");
    return hand_out(kBrowserVersion, version);
  }

 private:
  // The destructor is private, so outside code can neither delete the object nor put it on the
  // stack; the befriended base can.
  friend class ComObject<FakeEnvironment, ICoreWebView2Environment>;
  ~FakeEnvironment() = default;
};

}  // namespace

ComPtr<ICoreWebView2Environment> make_environment() {
  return ComPtr<ICoreWebView2Environment>::adopt(new FakeEnvironment());
}

}  // namespace keymoor::fake_runtime
