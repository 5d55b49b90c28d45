// The bridge's two roads on the Edge web view: requests for the host ipc.localhost, which the
// shell answers in place of the network, and texts posted through window.ipc.

#include <shlwapi.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/system/os_error.h"
#include "platform/windows/system/text.h"
#include "platform/windows/web_view/edge_web_view.h"
#include "platform/windows/web_view/runtime_wait.h"
#include "platform/windows/web_view/web_resource_response.h"
#include "platform/windows/web_view/webview2/handler.h"
#include "platform/windows/web_view/webview2/task_text.h"

namespace keymoor::platform::windows {

using webview2::ComPtr;
using webview2::make_handler;
using webview2::TaskText;

namespace {

// Every protocol P lives under http://P.localhost/ on this engine (see ProtocolAddressing).
constexpr wchar_t kProtocolFilter[] = L"http://ipc.localhost/*";

// One request waiting for its answer. The runtime's objects belong to the main thread,
// their last release included; the answer may come from a worker.
struct PendingResource {
  PendingResource(ComPtr<ICoreWebView2Environment> environment_,
                  ComPtr<ICoreWebView2WebResourceResponse> reserve_,
                  ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args_,
                  ComPtr<ICoreWebView2WebResourceRequest> request_,
                  ComPtr<ICoreWebView2Deferral> deferral_, std::shared_ptr<TaskQueue> queue_)
      : environment(std::move(environment_)),
        reserve(std::move(reserve_)),
        args(std::move(args_)),
        request(std::move(request_)),
        deferral(std::move(deferral_)),
        queue(std::move(queue_)),
        main_thread(GetCurrentThreadId()) {}
  ~PendingResource() {
    // A request whose answer never came must not wait for ever, nor go out to the network.
    if (!answered.exchange(true)) {
      finish(ProtocolResponse{.status = 500, .headers = {}, .body = {}});
    }
  }
  PendingResource(const PendingResource&) = delete;
  PendingResource& operator=(const PendingResource&) = delete;

  bool on_main_thread() const { return GetCurrentThreadId() == main_thread; }

  // Main thread, or hands everything over to it.
  void finish(ProtocolResponse response) {
    if (!on_main_thread()) {
      struct Parts {
        ComPtr<ICoreWebView2Environment> environment;
        ComPtr<ICoreWebView2WebResourceResponse> reserve;
        ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
        ComPtr<ICoreWebView2Deferral> deferral;
        ComPtr<ICoreWebView2WebResourceRequest> request;
      };
      auto parts = std::make_shared<Parts>(Parts{std::move(environment), std::move(reserve),
                                                 std::move(args), std::move(deferral),
                                                 std::move(request)});
      const bool posted = queue->post([parts, response = std::move(response)]() mutable {
        answer(parts->environment.get(), parts->reserve.get(), parts->args.get(),
               parts->deferral.get(), std::move(response));
        *parts = {};
      });
      // Without a loop the process is ending: the references are left to it rather than
      // released on a thread they do not belong to.
      if (!posted) {
        (void)parts->environment.detach();
        (void)parts->reserve.detach();
        (void)parts->args.detach();
        (void)parts->deferral.detach();
        (void)parts->request.detach();
      }
      return;
    }
    answer(environment.get(), reserve.get(), args.get(), deferral.get(), std::move(response));
  }

  static void answer(ICoreWebView2Environment* environment,
                     ICoreWebView2WebResourceResponse* reserve,
                     ICoreWebView2WebResourceRequestedEventArgs* args,
                     ICoreWebView2Deferral* deferral, ProtocolResponse response) {
    ComPtr<ICoreWebView2WebResourceResponse> made =
        make_web_resource_response(environment, response);
    // Without a response the runtime would send the request to the network, invoke key and
    // body with it: an empty 500 keeps it here, the one made ahead of time as a last resort.
    if (!made)
      made = make_web_resource_response(environment,
                                        ProtocolResponse{.status = 500, .headers = {}, .body = {}});
    (void)args->put_Response(made ? made.get() : reserve);
    (void)deferral->Complete();
  }

  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2WebResourceResponse> reserve;
  ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
  ComPtr<ICoreWebView2WebResourceRequest> request;
  ComPtr<ICoreWebView2Deferral> deferral;
  std::shared_ptr<TaskQueue> queue;
  const DWORD main_thread;
  std::atomic<bool> answered{false};
};

std::vector<std::pair<std::string, std::string>> headers_of(
    ICoreWebView2WebResourceRequest* request) {
  std::vector<std::pair<std::string, std::string>> headers;
  ComPtr<ICoreWebView2HttpRequestHeaders> all;
  ComPtr<ICoreWebView2HttpHeadersCollectionIterator> each;
  if (FAILED(request->get_Headers(all.put())) || !all || FAILED(all->GetIterator(each.put())) ||
      !each) {
    return headers;
  }
  BOOL more = FALSE;
  for (HRESULT at = each->get_HasCurrentHeader(&more); SUCCEEDED(at) && more;
       at = each->MoveNext(&more)) {
    TaskText name;
    TaskText value;
    if (SUCCEEDED(each->GetCurrentHeader(name.put(), value.put()))) {
      headers.emplace_back(narrow(name.view()), narrow(value.view()));
    }
  }
  return headers;
}

std::vector<std::uint8_t> body_of(ICoreWebView2WebResourceRequest* request) {
  std::vector<std::uint8_t> body;
  ComPtr<IStream> content;
  if (FAILED(request->get_Content(content.put())) || !content) return body;
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    ULONG read = 0;
    const HRESULT result = content->Read(chunk, sizeof chunk, &read);
    // A read error ends the body where it stands, as the engine on Linux does.
    if (FAILED(result)) break;
    body.insert(body.end(), chunk, chunk + read);
    if (result == S_FALSE || read == 0) break;
  }
  return body;
}

}  // namespace

Status EdgeWebView::serve_protocol() {
  reserve_response_ =
      make_web_resource_response(environment_.get(), ProtocolResponse{.status = 500, .headers = {},
                                                                       .body = {}});
  if (!reserve_response_) return fail("the web view could not serve the ipc protocol");
  auto requested = make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
        RuntimeCallbackScope scope;
        ComPtr<ICoreWebView2WebResourceRequest> request;
        ComPtr<ICoreWebView2Deferral> deferral;
        if (FAILED(args->get_Request(request.put())) || !request ||
            FAILED(args->GetDeferral(deferral.put())) || !deferral) {
          // The runtime cannot say what was asked, or wait for the answer: the request is
          // refused here and now, as one left without an answer would go to the network.
          (void)args->put_Response(reserve_response_.get());
          return S_OK;
        }
        ProtocolRequest incoming;
        TaskText method;
        TaskText uri;
        if (SUCCEEDED(request->get_Method(method.put()))) incoming.method = narrow(method.view());
        if (SUCCEEDED(request->get_Uri(uri.put()))) incoming.uri = narrow(uri.view());
        incoming.headers = headers_of(request.get());
        auto pending = std::make_shared<PendingResource>(
            environment_, reserve_response_,
            ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::share(args),
            std::move(request), std::move(deferral), queue_);
        // Bodies are read only on demand: the core reads just those of requests that carry the
        // invoke key, so a frame's flood of large bodies costs no copies.
        incoming.read_body = [pending]() {
          return pending->request ? body_of(pending->request.get()) : std::vector<std::uint8_t>();
        };
        ProtocolResponder responder = [pending](ProtocolResponse response) {
          if (pending->answered.exchange(true)) return;  // a second answer is ignored
          pending->finish(std::move(response));
        };
        if (!description_.on_protocol) {
          responder(ProtocolResponse{.status = 404, .headers = {}, .body = {}});
          return S_OK;
        }
        // The deferral keeps the request open until then; should the task never run, the
        // request is answered with a 500 when its last holder lets go.
        (void)after_callback([this, incoming = std::move(incoming), responder]() mutable {
          description_.on_protocol(std::move(incoming), std::move(responder));
        });
        return S_OK;
      });
  // Frames of other origins send requests too; the filter that covers them is newer, and an
  // older runtime gets the one that covers the top-level document and frames of its origin.
  HRESULT filtered = E_NOINTERFACE;
  if (auto newer = webview_.as<ICoreWebView2_22>()) {
    filtered = newer->AddWebResourceRequestedFilterWithRequestSourceKinds(
        kProtocolFilter, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
  }
  if (FAILED(filtered)) {
    filtered = webview_->AddWebResourceRequestedFilter(kProtocolFilter,
                                                       COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  }
  if (FAILED(filtered)) {
    return fail("the web view could not serve the ipc protocol: " +
                hresult_error(filtered).message);
  }
  Registration registration{.token = {}, .remove = &ICoreWebView2::remove_WebResourceRequested};
  return keep(webview_->add_WebResourceRequested(requested.get(), &registration.token),
              registration, "protocol requests");
}

Status EdgeWebView::watch_posted_messages() {
  auto received = make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
        RuntimeCallbackScope scope;
        if (!description_.on_posted_message) return S_OK;
        // This event carries the top-level document's posts only, and names the document that
        // posted: a navigation's target, still pending, is not it.
        TaskText source;
        if (FAILED(args->get_Source(source.put())) || source.view().empty()) return S_OK;
        TaskText text;
        if (FAILED(args->TryGetWebMessageAsString(text.put()))) return S_OK;  // texts only
        // A text's UTF-8 form has at least as many bytes as it has UTF-16 units.
        if (text.view().size() > description_.max_posted_message_bytes) return S_OK;
        (void)after_callback([this, text = narrow(text.view()),
                              page = narrow(source.view())]() mutable {
          description_.on_posted_message(std::move(text), std::move(page));
        });  // a text that arrives as the program ends is dropped, as it would be a moment later
        return S_OK;
      });
  Registration registration{.token = {}, .remove = &ICoreWebView2::remove_WebMessageReceived};
  return keep(webview_->add_WebMessageReceived(received.get(), &registration.token), registration,
              "posted messages");
}

}  // namespace keymoor::platform::windows
