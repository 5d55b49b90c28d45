#include "platform/linux/web_view/protocol.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/window/web_window.h"

namespace keymoor::platform::gtk {
namespace {

constexpr char protocol_scheme[] = "ipc";

// One request waiting for its responder. The engine's request object may only be touched on
// the main thread, including its last unref.
struct PendingRequest {
  PendingRequest(WebKitURISchemeRequest* engine_request, std::shared_ptr<MainQueue> main_queue)
      : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(engine_request))), queue(std::move(main_queue)) {}
  ~PendingRequest() {
    if (queue->on_main_thread()) {
      g_object_unref(request);
      return;
    }
    // When the loop is gone the process is ending; the reference is left to it.
    WebKitURISchemeRequest* last = request;
    (void)queue->post([last] { g_object_unref(last); });
  }
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  WebKitURISchemeRequest* request;
  std::shared_ptr<MainQueue> queue;
  std::atomic<bool> answered{false};
};

void finish(WebKitURISchemeRequest* request, ProtocolResponse response) {
  // The body moves into the stream without a copy.
  auto* body = new ResponseBody(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<ResponseBody*>(data); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  g_bytes_unref(bytes);
  g_object_unref(stream);

  const char* reason = soup_status_get_phrase(response.status);
  webkit_uri_scheme_response_set_status(answer, response.status, reason != nullptr ? reason : "");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The header alone reaches the page; the content type also steers the engine's reading.
    if (g_ascii_strcasecmp(name.c_str(), "content-type") == 0) {
      webkit_uri_scheme_response_set_content_type(answer, value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
}

void on_protocol_request(WebKitURISchemeRequest* request, gpointer) {
  WebWindow* window = WebWindow::from_view(webkit_uri_scheme_request_get_web_view(request));
  if (window == nullptr) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CLOSED, "the web view is gone");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  window->handle_protocol_request(request);
}

std::vector<std::uint8_t> read_body(WebKitURISchemeRequest* request) {
  std::vector<std::uint8_t> body;
  // The engine's body stream tells neither its length nor lets itself be sought: it is read
  // in steps.
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    gsize read = 0;
    // The engine hands the body over already in memory; a read error ends it where it stands.
    if (!g_input_stream_read_all(stream, chunk, sizeof chunk, &read, nullptr, nullptr)) break;
    body.insert(body.end(), chunk, chunk + read);
    if (read < sizeof chunk) break;
  }
  g_object_unref(stream);
  return body;
}

void add_header(const char* name, const char* value, gpointer data) {
  static_cast<std::vector<std::pair<std::string, std::string>>*>(data)->emplace_back(name, value);
}

}  // namespace

void register_protocol(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, protocol_scheme, on_protocol_request, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, protocol_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, protocol_scheme);
}

void dispatch_protocol_request(WebKitURISchemeRequest* request, const ProtocolHandler& handler,
                               const std::shared_ptr<MainQueue>& queue) {
  ProtocolRequest incoming;
  if (const char* method = webkit_uri_scheme_request_get_http_method(request)) incoming.method = method;
  if (const char* uri = webkit_uri_scheme_request_get_uri(request)) incoming.uri = uri;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(headers, add_header, &incoming.headers);
  }
  // The body is read only on demand. webkit_uri_scheme_request_get_http_body() crashes this
  // process when the page sent a Blob, a File or FormData holding one (measured with WebKitGTK
  // 2.50), and nothing in the request tells such a body apart beforehand. Any document in the
  // view, frames and workers included, can send one; the core reads only the bodies of
  // requests that carry the invoke key, which only the shell's own scripts send.
  auto pending = std::make_shared<PendingRequest>(request, queue);
  incoming.read_body = [pending]() { return read_body(pending->request); };
  ProtocolResponder responder = [pending](ProtocolResponse response) {
    if (pending->answered.exchange(true)) return;  // a second answer is ignored
    if (pending->queue->on_main_thread()) {
      finish(pending->request, std::move(response));
      return;
    }
    (void)pending->queue->post([pending, response = std::move(response)]() mutable {
      finish(pending->request, std::move(response));
    });
  };
  if (!handler) {
    responder(ProtocolResponse{.status = 404, .headers = {}, .body = {}});
    return;
  }
  handler(std::move(incoming), std::move(responder));
}

}  // namespace keymoor::platform::gtk
