// The shell's web-process extension. It sees every request of a page just before the request
// is sent, picks out those that load the top-level document (see top_level_request.h) and
// asks the shell for the navigation rule's verdict while the request waits. A cancelled
// request is sent to an address that no network carries, so it never reaches its host. It
// also evaluates the scripts the shell sends a page (see navigation_wire.h).
//
// The web process runs this on its main thread only; the socket is used by one request at a
// time. Whatever goes wrong with the shell's socket cancels the navigation: an unjudged
// top-level navigation must never load.

#include <webkit2/webkit-web-extension.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/web_view/web_extension/navigation_wire.h"
#include "platform/linux/web_view/web_extension/top_level_request.h"

namespace keymoor::platform::gtk {
namespace {

constexpr char last_top_level_key[] = "keymoor-last-top-level-uri";

class ShellConnection {
 public:
  bool connect_to(std::string_view path, std::string_view token) {
    sockaddr_un socket_address{};
    socket_address.sun_family = AF_UNIX;
    // The socket's file path, ended by a zero byte.
    if (path.empty() || path.size() + 1 > sizeof socket_address.sun_path) return false;
    std::memcpy(socket_address.sun_path, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&socket_address), length) != 0 ||
        !write_all(wire::token_frame(token))) {
      drop();
      return false;
    }
    return true;
  }

  // The shell's verdict; cancel when the shell cannot be asked.
  std::uint8_t ask(std::uint64_t page_id, std::string_view uri) {
    if (fd_ < 0) return wire::verdict_cancel;
    if (uri.size() > wire::max_uri_bytes) return wire::verdict_cancel;
    std::uint8_t verdict = 0;
    if (!write_all(wire::navigation_frame(page_id, uri)) || !read_exact(&verdict, 1)) {
      drop();
      return wire::verdict_cancel;
    }
    return verdict == wire::verdict_allow ? wire::verdict_allow : wire::verdict_cancel;
  }

 private:
  bool write_all(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool read_exact(std::uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = recv(fd_, out + done, size - done, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  void drop() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
};

ShellConnection* shell_connection = nullptr;

std::optional<std::string_view> optional_text(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string_view(text);
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected_response, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (uri == nullptr) return FALSE;
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  auto* last = static_cast<const char*>(g_object_get_data(G_OBJECT(page), last_top_level_key));

  OutgoingRequest outgoing;
  outgoing.uri = uri;
  if (headers != nullptr) {
    outgoing.fetch_destination = optional_text(soup_message_headers_get_one(headers, "Sec-Fetch-Dest"));
    outgoing.upgrade_insecure_requests =
        soup_message_headers_get_one(headers, "Upgrade-Insecure-Requests") != nullptr;
  }
  if (redirected_response != nullptr) {
    outgoing.redirected_from = optional_text(webkit_uri_response_get_uri(redirected_response));
  }
  outgoing.page_uri = optional_text(webkit_web_page_get_uri(page));
  outgoing.last_top_level_uri = optional_text(last);
  if (!is_top_level_request(outgoing)) return FALSE;

  g_object_set_data_full(G_OBJECT(page), last_top_level_key, g_strdup(uri), g_free);
  std::uint8_t verdict = shell_connection->ask(webkit_web_page_get_id(page), uri);
  if (verdict != wire::verdict_allow) {
    const std::string cancelled(wire::cancelled_request_uri);
    webkit_uri_request_set_uri(request, cancelled.c_str());
  }
  // Never stop the emission: an emptied request would make the engine show a blank page.
  return FALSE;
}

// In the page's main frame and its main world, as the engine's own evaluation does; the value
// and any exception the script ends with are dropped.
gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), wire::evaluate_message) != 0) {
    return FALSE;
  }
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)) {
    return TRUE;
  }
  gsize length = 0;
  const auto* script = static_cast<const char*>(g_variant_get_fixed_array(parameters, &length, 1));
  if (length == 0) return TRUE;  // an empty array has no data to point at
  // Deprecated without a successor (for processes that hold only part of a page); this
  // engine keeps a page's main frame in the page's own process.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  G_GNUC_END_IGNORE_DEPRECATIONS
  JSCContext* context = webkit_frame_get_js_context(frame);
  if (JSCValue* value = jsc_context_evaluate(context, script, static_cast<gssize>(length))) {
    g_object_unref(value);
  }
  jsc_context_clear_exception(context);
  g_object_unref(context);
  return TRUE;
}

// The user's own input in a page's top-level document, told to the shell (see
// wire::top_input_message). The listener lives in a script world of the extension's, which
// page scripts cannot reach, and counts trusted events only.
constexpr char input_listener[] = R"js((function (report) {
  function seen(event) { if (event.isTrusted) report(); }
  ['mousedown', 'pointerdown', 'touchstart', 'keydown'].forEach(function (type) {
    window.addEventListener(type, seen, true);
  });
})(keymoorReportInput);)js";

constexpr char last_report_key[] = "keymoor-last-input-report";

void report_input(WebKitWebPage* page) {
  auto* last = static_cast<std::int64_t*>(g_object_get_data(G_OBJECT(page), last_report_key));
  const std::int64_t now = g_get_monotonic_time();
  if (last != nullptr && now - *last < wire::input_report_interval_us) return;
  auto* stamp = g_new(std::int64_t, 1);
  *stamp = now;
  g_object_set_data_full(G_OBJECT(page), last_report_key, stamp, g_free);
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(wire::top_input_message,
                                                                     nullptr),
                                       nullptr, nullptr, nullptr);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* report = jsc_value_new_function(context, "keymoorReportInput",
                                            G_CALLBACK(report_input), page, nullptr, G_TYPE_NONE,
                                            0);
  jsc_context_set_value(context, "keymoorReportInput", report);
  g_object_unref(report);
  if (JSCValue* done = jsc_context_evaluate(context, input_listener, -1)) g_object_unref(done);
  jsc_context_clear_exception(context);
  g_object_unref(context);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace
}  // namespace keymoor::platform::gtk

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
  using namespace keymoor::platform::gtk;
  shell_connection = new ShellConnection();  // lives as long as the web process
  const char* socket_path = nullptr;
  const char* token = nullptr;
  auto* data = const_cast<GVariant*>(user_data);
  if (data != nullptr && g_variant_is_of_type(data, G_VARIANT_TYPE("(ss)"))) {
    g_variant_get(data, "(&s&s)", &socket_path, &token);
    // A failed connection leaves every top-level navigation cancelled.
    (void)shell_connection->connect_to(socket_path, token);
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  // Lives as long as the web process.
  WebKitScriptWorld* input_world = webkit_script_world_new_with_name("keymoor-input");
  g_signal_connect(input_world, "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
