#pragma once

#include <functional>
#include <string>

#include "defaults.h"
#include "platform/windows/web_view/webview2/com_ptr.h"

namespace keymoor::fake_runtime {

// The arguments of one WebResourceRequested event. The request is settled once the handlers
// have returned and every deferral they took is complete; `settled` then receives the response
// they put (null when none: the runtime would send the request to the network). A request that
// is released unsettled is a breach: the page would wait for it for ever.
class ResourceRequested final
    : public Defaults_ICoreWebView2WebResourceRequestedEventArgs<
          FakeObject<ResourceRequested, ICoreWebView2WebResourceRequestedEventArgs>> {
 public:
  using Settled = std::function<void(ICoreWebView2WebResourceResponse* response)>;
  ResourceRequested(std::string name,
                    platform::windows::webview2::ComPtr<ICoreWebView2WebResourceRequest> request,
                    Settled settled);

  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;

  // The event's handlers have all returned.
  void handlers_returned();
  // One of the deferrals taken was completed.
  void deferral_completed();

 private:
  friend class ComObject<ResourceRequested, ICoreWebView2WebResourceRequestedEventArgs>;
  ~ResourceRequested();
  void settle_when_ready();

  std::string name_;
  platform::windows::webview2::ComPtr<ICoreWebView2WebResourceRequest> request_;
  platform::windows::webview2::ComPtr<ICoreWebView2WebResourceResponse> response_;
  Settled settled_;
  int open_deferrals_ = 0;
  bool handlers_done_ = false;
  bool settled_done_ = false;
};

}  // namespace keymoor::fake_runtime
