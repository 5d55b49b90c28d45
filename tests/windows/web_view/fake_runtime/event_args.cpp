/*
 * Supplies the argument objects that event handlers receive, each answering from values fixed when
 * it was made. Objects that handlers only read are hidden behind the make_ functions.
 * NavigationStarting and AcceleratorKeyPressed are open classes instead, because whoever raises
 * the event has to read the handler's decision back through cancelled() or handled() once the
 * handlers have run. Getters note the call first and then fill the out parameter, so even a call
 * with a null pointer is noted.
 */
#include "event_args.h"

#include <utility>

#include "calls.h"
#include "fact_log.h"
#include "out_param.h"
#include "text.h"

namespace keymoor::fake_runtime {
namespace {

using platform::windows::webview2::ComPtr;

// Carries the navigation id, by which a handler can match this event to the other events of the
// same navigation, and whether the page being loaded is an error page.
class ContentLoading final
    : public Defaults_ICoreWebView2ContentLoadingEventArgs<
          FakeObject<ContentLoading, ICoreWebView2ContentLoadingEventArgs>> {
 public:
  ContentLoading(std::uint64_t id, bool error_page) : id_(id), error_page_(error_page) {}

  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) override {
    call("ICoreWebView2ContentLoadingEventArgs::get_IsErrorPage");
    return give(error_page_ ? TRUE : FALSE, value);
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    call("ICoreWebView2ContentLoadingEventArgs::get_NavigationId");
    return give(id_, value);
  }

 private:
  friend class ComObject<ContentLoading, ICoreWebView2ContentLoadingEventArgs>;
  ~ContentLoading() = default;

  std::uint64_t id_;
  bool error_page_;
};

// One optional holds the whole outcome: empty means success, a value means failure with that
// status. Success and status therefore cannot contradict each other.
class NavigationCompleted final
    : public Defaults_ICoreWebView2NavigationCompletedEventArgs<
          FakeObject<NavigationCompleted, ICoreWebView2NavigationCompletedEventArgs>> {
 public:
  NavigationCompleted(std::uint64_t id, std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> error)
      : id_(id), error_(error) {}

  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override {
    call("ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess");
    // Presence decides, not the value: an error that holds COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN
    // still counts as a failure.
    return give(error_ ? FALSE : TRUE, value);
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    call("ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus");
    // A successful navigation reports UNKNOWN here, so a caller needs get_IsSuccess to tell it
    // from a failure of unknown cause.
    return give(error_.value_or(COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN), status);
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    call("ICoreWebView2NavigationCompletedEventArgs::get_NavigationId");
    return give(id_, value);
  }

 private:
  friend class ComObject<NavigationCompleted, ICoreWebView2NavigationCompletedEventArgs>;
  ~NavigationCompleted() = default;

  std::uint64_t id_;
  std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> error_;
};

class ProcessFailed final
    : public Defaults_ICoreWebView2ProcessFailedEventArgs<
          FakeObject<ProcessFailed, ICoreWebView2ProcessFailedEventArgs>> {
 public:
  // Explicit, so that a bare kind does not turn into an arguments object by accident.
  explicit ProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}

  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    call("ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind");
    return give(kind_, kind);
  }

 private:
  friend class ComObject<ProcessFailed, ICoreWebView2ProcessFailedEventArgs>;
  ~ProcessFailed() = default;

  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

// Holds a message as plain text with the address of the document that posted it. Only these two
// getters are answered here; the JSON form of the message is left to the Defaults_ base.
class WebMessageReceived final
    : public Defaults_ICoreWebView2WebMessageReceivedEventArgs<
          FakeObject<WebMessageReceived, ICoreWebView2WebMessageReceivedEventArgs>> {
 public:
  // Both strings are taken by value and moved in, so the object owns its text and does not depend
  // on the caller's buffers.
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
  // Fixed answer: each navigation raised with this class looks started by the user, and, by the
  // next getter, not redirected. A test that needs another answer needs a new field here.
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

// Records the handler's decision twice: as a fact for the test and in cancel_ for the code that
// raised the event. With the name "main" the fact's key is "navigation.main.put_Cancel".
HRESULT NavigationStarting::put_Cancel(BOOL cancel) {
  call("ICoreWebView2NavigationStartingEventArgs::put_Cancel");
  fact("navigation." + name_ + ".put_Cancel", cancel);
  // The fact keeps the raw number while the flag keeps only zero or nonzero: put_Cancel(5) logs 5,
  // and get_Cancel then gives TRUE. The last call wins, so a later handler can take a cancellation
  // back with FALSE.
  cancel_ = cancel != FALSE;
  return S_OK;
}

HRESULT NavigationStarting::get_NavigationId(UINT64* id) {
  call("ICoreWebView2NavigationStartingEventArgs::get_NavigationId");
  // The parameter id hides nothing of the member id_: the first is the out pointer, the second the
  // navigation's number.
  return give(id_, id);
}

HRESULT AcceleratorKeyPressed::get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) {
  call("ICoreWebView2AcceleratorKeyPressedEventArgs::get_KeyEventKind");
  // Only key-downs are modelled, which the lParam and the physical status below must agree with.
  return give(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, kind);
}

HRESULT AcceleratorKeyPressed::get_VirtualKey(UINT* key) {
  call("ICoreWebView2AcceleratorKeyPressedEventArgs::get_VirtualKey");
  return give(key_, key);
}

// Packs the value as WM_KEYDOWN does: the repeat count in the low 16 bits, the scan code from bit
// 16. Scan code 0x3F gives 0x003F0001. The bits for an earlier key-down and for a release stay
// clear, which marks a fresh press.
HRESULT AcceleratorKeyPressed::get_KeyEventLParam(INT* lparam) {
  call("ICoreWebView2AcceleratorKeyPressedEventArgs::get_KeyEventLParam");
  // A repeat count of 1 and the key's scan code, as WM_KEYDOWN has them.
  return give(1 | static_cast<INT>(MapVirtualKeyW(key_, MAPVK_VK_TO_VSC) << 16), lparam);
}

HRESULT AcceleratorKeyPressed::get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) {
  call("ICoreWebView2AcceleratorKeyPressedEventArgs::get_PhysicalKeyStatus");
  // The structure is assigned in place rather than through give, so the null check is made here.
  // Its fields tell the same story as get_KeyEventLParam: count 1, the same scan code, not down
  // before, not released. Change the two together.
  if (status == nullptr) return E_POINTER;
  *status = COREWEBVIEW2_PHYSICAL_KEY_STATUS{.RepeatCount = 1,
                                             .ScanCode = MapVirtualKeyW(key_, MAPVK_VK_TO_VSC),
                                             .IsExtendedKey = FALSE,
                                             .IsMenuKeyDown = FALSE,
                                             .WasKeyDown = FALSE,
                                             .IsKeyReleased = FALSE};
  return S_OK;
}

HRESULT AcceleratorKeyPressed::get_Handled(BOOL* handled) {
  call("ICoreWebView2AcceleratorKeyPressedEventArgs::get_Handled");
  return give(handled_ ? TRUE : FALSE, handled);
}

// Unlike put_Cancel this writes no fact of the decision; the code that raised the event learns it
// from handled(). As there, the last call wins.
HRESULT AcceleratorKeyPressed::put_Handled(BOOL handled) {
  call("ICoreWebView2AcceleratorKeyPressedEventArgs::put_Handled");
  handled_ = handled != FALSE;
  return S_OK;
}

ComPtr<ICoreWebView2ContentLoadingEventArgs> make_content_loading(std::uint64_t id,
                                                                  bool error_page) {
  return ComPtr<ICoreWebView2ContentLoadingEventArgs>::adopt(new ContentLoading(id, error_page));
}

// Pass std::nullopt for a navigation that succeeded.
ComPtr<ICoreWebView2NavigationCompletedEventArgs> make_navigation_completed(
    std::uint64_t id, std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> error) {
  return ComPtr<ICoreWebView2NavigationCompletedEventArgs>::adopt(
      new NavigationCompleted(id, error));
}

ComPtr<ICoreWebView2ProcessFailedEventArgs> make_process_failed(
    COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  return ComPtr<ICoreWebView2ProcessFailedEventArgs>::adopt(new ProcessFailed(kind));
}

// The strings are moved on at each step, from parameter to constructor to member, so the text is
// not copied on the way.
ComPtr<ICoreWebView2WebMessageReceivedEventArgs> make_web_message_received(std::wstring source,
                                                                          std::wstring text) {
  return ComPtr<ICoreWebView2WebMessageReceivedEventArgs>::adopt(
      new WebMessageReceived(std::move(source), std::move(text)));
}

}  // namespace keymoor::fake_runtime
