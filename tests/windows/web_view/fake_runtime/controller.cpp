/*
 * Keeps the visibility and bounds the shell sets, logs them as facts, and owns the web view it
 * hands out. Each interface method reports to call() first, so thread and after-close breaches are
 * logged even when the method then does nothing more. Close marks the process-wide state closed
 * and closes the web view too.
 */
#include "controller.h"

#include "calls.h"
#include "defaults.h"
#include "fact_log.h"
#include "out_param.h"
#include "text.h"
#include "webview.h"

namespace keymoor::fake_runtime {
namespace {

using platform::windows::webview2::ComPtr;

class FakeController final
    : public Defaults_ICoreWebView2Controller<FakeObject<FakeController, ICoreWebView2Controller>> {
 public:
  // FakeWebView receives `this` while bounds_, visible_ and closed_ are not yet initialised, so
  // its constructor must not read them through it; parent_, declared first, is already set.
  explicit FakeController(HWND parent)
      : parent_(parent), webview_(ComPtr<FakeWebView>::adopt(new FakeWebView(this))) {
    static int made = 0;
    fact("controller.created", ++made);
  }

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override {
    call("ICoreWebView2Controller::get_IsVisible");
    return give(visible_, visible);
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    call("ICoreWebView2Controller::put_IsVisible");
    fact("controller.visible", visible);
    visible_ = visible;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
    call("ICoreWebView2Controller::get_Bounds");
    return give(bounds_, bounds);
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    call("ICoreWebView2Controller::put_Bounds");
    bounds_ = bounds;
    RECT client{};
    // If the parent window is already gone, this call fails and the client rectangle stays all
    // zeros.
    GetClientRect(parent_, &client);
    fact("bounds", rect_text(bounds));
    fact("bounds.client", rect_text(client));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
      ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
      EventRegistrationToken* token) override {
    call("ICoreWebView2Controller::add_AcceleratorKeyPressed");
    // Key handlers are kept by the web view, so adding and removing must go through the same
    // keys().
    return webview_->keys().add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override {
    call("ICoreWebView2Controller::remove_AcceleratorKeyPressed");
    return webview_->keys().remove(token);
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override {
    call("ICoreWebView2Controller::get_ParentWindow");
    return give(parent_, parent);
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    call("ICoreWebView2Controller::MoveFocus");
    fact("controller.move_focus", reason);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    call("ICoreWebView2Controller::NotifyParentWindowPositionChanged");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    call("ICoreWebView2Controller::Close");
    // A repeated Close returns S_OK without closing again, but call() has already logged it as a
    // breach unless mark_reopened() ran in between.
    if (closed_) return S_OK;
    closed_ = true;
    fact("controller.closed", IsWindow(parent_) ? "parent alive" : "parent gone");
    // Comes after call() above, so that the first Close does not count itself as a call after
    // Close.
    mark_closed();
    webview_->close();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override {
    call("ICoreWebView2Controller::get_CoreWebView2");
    return give_reference(webview_, webview);
  }

 private:
  friend class ComObject<FakeController, ICoreWebView2Controller>;
  ~FakeController() = default;

  HWND parent_;
  ComPtr<FakeWebView> webview_;
  RECT bounds_{};
  BOOL visible_ = TRUE;
  bool closed_ = false;
};

}  // namespace

ComPtr<ICoreWebView2Controller> make_controller(HWND parent) {
  return ComPtr<ICoreWebView2Controller>::adopt(new FakeController(parent));
}

}  // namespace keymoor::fake_runtime
