/*
 * Builds the request object that a WebResourceRequested handler inspects. The constructor takes
 * the method, address, headers and body once, and the getters then hand out copies or references
 * through out parameters, recording each call. The body becomes an in-memory stream at
 * construction, so a reader works on a COM stream as it would with the real runtime. An
 * environment switch can make the content come back null instead.
 */
#include "resource_request.h"

#include <shlwapi.h>

#include <utility>

#include "calls.h"
#include "defaults.h"
#include "out_param.h"
#include "text.h"

namespace keymoor::fake_runtime {
namespace {

using platform::windows::webview2::ComPtr;

class FakeRequest final
    : public Defaults_ICoreWebView2WebResourceRequest<
          FakeObject<FakeRequest, ICoreWebView2WebResourceRequest>> {
 public:
  // SHCreateMemStream copies the bytes, so body need only live until the constructor returns. The
  // new stream already carries one reference, which adopt takes over without adding another.
  FakeRequest(std::wstring method, std::wstring uri, HeaderList headers, const std::string& body)
      : method_(std::move(method)),
        uri_(std::move(uri)),
        headers_(std::move(headers)),
        content_(ComPtr<IStream>::adopt(
            SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                              static_cast<UINT>(body.size())))) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    call("ICoreWebView2WebResourceRequest::get_Uri");
    return hand_out(uri_, uri);
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    call("ICoreWebView2WebResourceRequest::get_Method");
    return hand_out(method_, method);
  }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    call("ICoreWebView2WebResourceRequest::get_Content");
    // KEYMOOR_FAKE_RUNTIME_DROP_BODIES=1: the runtime loses request bodies, as Edge has been
    // reported to do for cross-origin POSTs after their preflight.
    static const bool drop = environment_text(L"KEYMOOR_FAKE_RUNTIME_DROP_BODIES") == L"1";
    // The call still succeeds and only the stream is null, so the shell has to check the pointer
    // as well as the result.
    if (drop) return give_reference(ComPtr<IStream>(), content);
    return give_reference(content_, content);
  }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    call("ICoreWebView2WebResourceRequest::get_Headers");
    return give_reference(make_request_headers(headers_), headers);
  }

 private:
  // The destructor is private so that the object ends through its reference count; the befriended
  // base class is what may delete it.
  friend class ComObject<FakeRequest, ICoreWebView2WebResourceRequest>;
  ~FakeRequest() = default;

  std::wstring method_;
  std::wstring uri_;
  HeaderList headers_;
  ComPtr<IStream> content_;
};

}  // namespace

ComPtr<ICoreWebView2WebResourceRequest> make_resource_request(std::wstring method,
                                                              std::wstring uri,
                                                              HeaderList headers,
                                                              const std::string& body) {
  return ComPtr<ICoreWebView2WebResourceRequest>::adopt(
      new FakeRequest(std::move(method), std::move(uri), std::move(headers), body));
}

}  // namespace keymoor::fake_runtime
