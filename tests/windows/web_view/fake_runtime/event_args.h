#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "defaults.h"
#include "platform/windows/web_view/webview2/com_ptr.h"

// The arguments of the events the fake raises, with what a real page load would give.
namespace keymoor::fake_runtime {

class NavigationStarting final
    : public Defaults_ICoreWebView2NavigationStartingEventArgs<
          FakeObject<NavigationStarting, ICoreWebView2NavigationStartingEventArgs>> {
 public:
  NavigationStarting(std::string name, std::wstring uri, std::uint64_t id)
      : name_(std::move(name)), uri_(std::move(uri)), id_(id) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;

  bool cancelled() const { return cancel_; }

 private:
  friend class ComObject<NavigationStarting, ICoreWebView2NavigationStartingEventArgs>;
  ~NavigationStarting() = default;

  std::string name_;
  std::wstring uri_;
  std::uint64_t id_;
  bool cancel_ = false;
};

platform::windows::webview2::ComPtr<ICoreWebView2ContentLoadingEventArgs> make_content_loading(
    std::uint64_t id);
platform::windows::webview2::ComPtr<ICoreWebView2NavigationCompletedEventArgs>
make_navigation_completed(std::uint64_t id);
// A text posted by the top-level document `source`.
platform::windows::webview2::ComPtr<ICoreWebView2WebMessageReceivedEventArgs>
make_web_message_received(std::wstring source, std::wstring text);

}  // namespace keymoor::fake_runtime
