/*
 * Carries one intercepted request from the event to its answer. Handlers read the request, put a
 * response, and may take deferrals to answer later; handlers_returned and each deferral's Complete
 * both lead to settle_when_ready, which passes the response on once nothing is outstanding. Every
 * deferral holds a reference to the arguments, so they outlive the event for as long as an answer
 * is pending. Misuse, such as completing twice or answering too late, is recorded as a breach.
 */
#include "resource_requested.h"

#include <utility>

#include "calls.h"
#include "fact_log.h"
#include "out_param.h"
#include "text.h"

namespace keymoor::fake_runtime {
namespace {

using platform::windows::webview2::ComPtr;

// Holds the arguments twice: args_ keeps them alive, and owner_ gives access to the concrete
// class. owner_ is valid only while args_ is set, and an empty args_ marks the deferral as
// completed.
class FakeDeferral final
    : public Defaults_ICoreWebView2Deferral<FakeObject<FakeDeferral, ICoreWebView2Deferral>> {
 public:
  explicit FakeDeferral(ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args,
                        ResourceRequested& owner, std::string name)
      : args_(std::move(args)), owner_(owner), name_(std::move(name)) {}

  HRESULT STDMETHODCALLTYPE Complete() override {
    call("ICoreWebView2Deferral::Complete");
    if (!args_) {
      fact("breach", "the deferral of " + name_ + " completed twice");
      return E_UNEXPECTED;
    }
    // The reference to the arguments goes with the completion: what the shell still holds
    // afterwards decides when they end.
    owner_.deferral_completed();
    // This must come after deferral_completed, since dropping the last reference destroys the
    // object behind owner_.
    args_.reset();
    return S_OK;
  }

 private:
  friend class ComObject<FakeDeferral, ICoreWebView2Deferral>;
  ~FakeDeferral() = default;

  ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args_;
  ResourceRequested& owner_;
  std::string name_;
};

}  // namespace

ResourceRequested::ResourceRequested(std::string name,
                                     ComPtr<ICoreWebView2WebResourceRequest> request,
                                     Settled settled)
    : name_(std::move(name)), request_(std::move(request)), settled_(std::move(settled)) {}

ResourceRequested::~ResourceRequested() {
  if (!settled_done_) fact("breach", "the request " + name_ + " was released unanswered");
}

HRESULT ResourceRequested::get_Request(ICoreWebView2WebResourceRequest** request) {
  call("ICoreWebView2WebResourceRequestedEventArgs::get_Request");
  if (made_to_fail(L"get_Request")) {
    if (request != nullptr) *request = nullptr;
    return E_FAIL;
  }
  return give_reference(request_, request);
}

HRESULT ResourceRequested::get_Response(ICoreWebView2WebResourceResponse** response) {
  call("ICoreWebView2WebResourceRequestedEventArgs::get_Response");
  return give_reference(response_, response);
}

HRESULT ResourceRequested::put_Response(ICoreWebView2WebResourceResponse* response) {
  call("ICoreWebView2WebResourceRequestedEventArgs::put_Response");
  // A late response is recorded and still stored, but settled_ has already run and does not see
  // it.
  if (settled_done_) fact("breach", "a response for " + name_ + " came after it was settled");
  response_ = ComPtr<ICoreWebView2WebResourceResponse>::share(response);
  return S_OK;
}

HRESULT ResourceRequested::GetDeferral(ICoreWebView2Deferral** deferral) {
  call("ICoreWebView2WebResourceRequestedEventArgs::GetDeferral");
  if (deferral == nullptr) return E_POINTER;
  if (made_to_fail(L"GetDeferral")) {
    *deferral = nullptr;
    return E_FAIL;
  }
  if (handlers_done_) {
    fact("breach", "a deferral for " + name_ + " was taken after the handlers returned");
    return E_UNEXPECTED;
  }
  ++open_deferrals_;
  // adopt takes over a reference without adding one, so AddRef first gives the deferral a count of
  // its own.
  AddRef();
  *deferral = new FakeDeferral(ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::adopt(this),
                               *this, name_);
  return S_OK;
}

HRESULT ResourceRequested::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
  call("ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext");
  return give(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH, context);
}

void ResourceRequested::handlers_returned() {
  handlers_done_ = true;
  settle_when_ready();
}

void ResourceRequested::deferral_completed() {
  --open_deferrals_;
  settle_when_ready();
}

void ResourceRequested::settle_when_ready() {
  // A deferral completed inside the handler brings the count from 1 to 0 while handlers_done_ is
  // still false, so handlers_returned settles. One kept for later leaves the count at 1 there, and
  // its Complete settles.
  if (!handlers_done_ || open_deferrals_ > 0 || settled_done_) return;
  // Set before the callback, so that a call back into this object cannot settle it a second time.
  settled_done_ = true;
  settled_(response_.get());
}

}  // namespace keymoor::fake_runtime
