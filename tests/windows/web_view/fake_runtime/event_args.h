#pragma once

#include <cstdint>
#include <optional>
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

// A key the user presses on the web view: a key-down of `key`, pressed anew. Whether a handler
// took it (put_Handled) is what the engine then goes by.
class AcceleratorKeyPressed final
    : public Defaults_ICoreWebView2AcceleratorKeyPressedEventArgs<
          FakeObject<AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventArgs>> {
 public:
  explicit AcceleratorKeyPressed(UINT key) : key_(key) {}

  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override;
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override;
  HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lparam) override;
  HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) override;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;

  bool handled() const { return handled_; }

 private:
  friend class ComObject<AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventArgs>;
  ~AcceleratorKeyPressed() = default;

  UINT key_;
  bool handled_ = false;
};

// `error_page`: the engine shows its own page for a navigation that failed.
platform::windows::webview2::ComPtr<ICoreWebView2ContentLoadingEventArgs> make_content_loading(
    std::uint64_t id, bool error_page);
// Success, or the failure's web error status.
platform::windows::webview2::ComPtr<ICoreWebView2NavigationCompletedEventArgs>
make_navigation_completed(std::uint64_t id, std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> error);
platform::windows::webview2::ComPtr<ICoreWebView2ProcessFailedEventArgs> make_process_failed(
    COREWEBVIEW2_PROCESS_FAILED_KIND kind);
// A text posted by the top-level document `source`.
platform::windows::webview2::ComPtr<ICoreWebView2WebMessageReceivedEventArgs>
make_web_message_received(std::wstring source, std::wstring text);

}  // namespace keymoor::fake_runtime
