/*
 * Makes the responses the shell answers with, and reads them back as the page would receive them.
 * Each response enters its address in a shared set when built and leaves it when destroyed.
 * receive_response looks a pointer up in that set before casting it to the concrete class, so an
 * object of another origin gives no result instead of a bad cast. The content is then read to its
 * end on a separate thread, while the calling thread waits.
 */
#include "resource_response.h"

#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "calls.h"
#include "defaults.h"
#include "out_param.h"
#include "text.h"

namespace keymoor::fake_runtime {
namespace {

using platform::windows::webview2::ComPtr;

// The responses alive now; they may be released on any thread.
std::mutex responses_guard;
// Holds addresses only and keeps nothing alive. Entries are made from the
// ICoreWebView2WebResourceResponse pointer, the same type receive_response looks up, because
// another base of the object could have a different address.
std::set<const void*> responses;

class FakeResponse final
    : public Defaults_ICoreWebView2WebResourceResponse<
          FakeObject<FakeResponse, ICoreWebView2WebResourceResponse>> {
 public:
  FakeResponse(ComPtr<IStream> content, int status, std::wstring reason, HeaderList headers)
      : content_(std::move(content)),
        status_(status),
        reason_(std::move(reason)),
        headers_(std::make_shared<HeaderList>(std::move(headers))) {
    std::lock_guard lock(responses_guard);
    responses.insert(static_cast<ICoreWebView2WebResourceResponse*>(this));
  }

  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    call("ICoreWebView2WebResourceResponse::get_Content");
    return give_reference(content_, content);
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override {
    call("ICoreWebView2WebResourceResponse::put_Content");
    content_ = ComPtr<IStream>::share(content);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override {
    call("ICoreWebView2WebResourceResponse::get_Headers");
    return give_reference(make_response_headers(headers_), headers);
  }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
    call("ICoreWebView2WebResourceResponse::get_StatusCode");
    return give(status_, status);
  }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override {
    call("ICoreWebView2WebResourceResponse::put_StatusCode");
    status_ = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override {
    call("ICoreWebView2WebResourceResponse::get_ReasonPhrase");
    return hand_out(reason_, reason);
  }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override {
    call("ICoreWebView2WebResourceResponse::put_ReasonPhrase");
    reason_ = reason == nullptr ? L"" : reason;
    return S_OK;
  }

  ReceivedResponse received() const {
    // Status, reason and headers are copied before the content is read, so they are reported even
    // when the stream fails.
    ReceivedResponse out{.status = status_, .reason = reason_, .headers = *headers_, .body = {}};
    if (!content_) return out;
    // The runtime reads the content away from the UI thread: a stream that only works on the
    // thread that made it fails here as it would there.
    std::thread reader([&] {
      // The thread can write to out without a lock because join comes before anyone else uses it.
      // Reading starts at the stream's present position and moves it on.
      char chunk[4096];
      for (;;) {
        ULONG read = 0;
        const HRESULT result = content_->Read(chunk, sizeof chunk, &read);
        if (FAILED(result)) {
          out.content_read = false;
          return;
        }
        // Appending comes before the end test because the last read can bring bytes along with
        // S_FALSE. A body of 5000 bytes arrives as 4096 and then 904.
        out.body.append(chunk, read);
        if (result == S_FALSE || read == 0) return;
      }
    });
    reader.join();
    return out;
  }

 private:
  friend class ComObject<FakeResponse, ICoreWebView2WebResourceResponse>;
  ~FakeResponse() {
    std::lock_guard lock(responses_guard);
    responses.erase(static_cast<ICoreWebView2WebResourceResponse*>(this));
  }

  ComPtr<IStream> content_;
  int status_;
  std::wstring reason_;
  // Held by shared pointer, so that a headers object can keep the list that received copies from.
  std::shared_ptr<HeaderList> headers_;
};

}  // namespace

ComPtr<ICoreWebView2WebResourceResponse> make_resource_response(IStream* content, int status,
                                                                LPCWSTR reason, LPCWSTR headers) {
  return ComPtr<ICoreWebView2WebResourceResponse>::adopt(new FakeResponse(
      ComPtr<IStream>::share(content), status, reason == nullptr ? L"" : reason,
      parse_header_text(headers == nullptr ? L"" : headers)));
}

std::optional<ReceivedResponse> receive_response(ICoreWebView2WebResourceResponse* response) {
  {
    // The lock covers the lookup alone. The caller must hold a reference to the response until the
    // read is over, or another thread could release it in between.
    std::lock_guard lock(responses_guard);
    if (!responses.contains(response)) return std::nullopt;
  }
  return static_cast<FakeResponse*>(response)->received();
}

}  // namespace keymoor::fake_runtime
