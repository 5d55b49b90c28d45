// The yardstick for the bridge round-trip benchmark: the least a GTK 3 + WebKitGTK program does
// to answer a page over the same two transports as the program's bridge. The "ipc" scheme,
// registered the same way, answers every request at once with the same reply the program gives
// for "plugin:app|version" (status 200, the JSON text "1.0.6", the same headers), without
// looking at the request beyond its method; the "ipc" script message handler answers every
// message with one constant evaluated script. Nothing is decoded, checked or dispatched, so the
// difference between its figures and the program's is what the bridge adds to the engine.
// The "ipcform" handler answers in the shape of the program's reply scripts instead: a script
// that names the call, so that no two replies are the same text and the engine compiles each
// one afresh, as it must for the program's.
//
// For the image round trip it moves the same bytes as the program: a request to
// ipc://localhost/image_new has its whole body read and is answered "1"; one to
// ipc://localhost/image_rgba is answered with the JSON array of a 512 x 512 RGBA image whose
// byte i is i % 251, the pixels the benchmark page sends.
//
// Given an extension folder as well, the engine loads the web-process extensions in it (the
// benchmark's is guard_extension.cpp, the engine's share of the program's navigation guard).
//
// Usage: keymoor_bare_bridge URL [EXTENSION_FOLDER]
// Ends with status 0 when the window is closed, 2 on a usage error, 101 without a display.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kReply[] = "\"1.0.6\"";
// The page's posted-message loop waits for this function to be called.
constexpr char kReplyScript[] = "window.__bareReply(\"1.0.6\")";

WebKitWebView* view = nullptr;

constexpr std::size_t kImageBytes = 512 * 512 * 4;

const std::string& image_array() {
  static const std::string text = [] {
    std::string array = "[";
    for (std::size_t i = 0; i < kImageBytes; ++i) {
      if (i != 0) array += ',';
      array += std::to_string(i % 251);
    }
    return array + "]";
  }();
  return text;
}

// The reply body for a request: the constant answer, or the image exchange's.
std::string_view reply_for(WebKitURISchemeRequest* request, bool post) {
  if (!post) return {};
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  if (path == "/image_new") {
    // The page's pixels travel in the body: read it all, as the program must.
    if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
      char chunk[65536];
      while (g_input_stream_read(body, chunk, sizeof chunk, nullptr, nullptr) > 0) {
      }
      g_object_unref(body);
    }
    return "1";
  }
  if (path == "/image_rgba") return image_array();
  return {kReply, sizeof kReply - 1};
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
  // Read as the program reads it, so that both pay the same for the engine's accessors.
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const bool post = method != nullptr && std::strcmp(method, "POST") == 0;
  const std::string_view reply = reply_for(request, post);
  GInputStream* body = g_memory_input_stream_new_from_data(
      reply.data(), static_cast<gssize>(reply.size()), nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(body, static_cast<gint64>(reply.size()));
  g_object_unref(body);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", "application/json");
  soup_message_headers_append(headers, "Bridge-Response", "ok");
  soup_message_headers_append(headers, "access-control-allow-origin", "*");
  soup_message_headers_append(headers, "access-control-expose-headers", "Bridge-Response");
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  (void)webkit_javascript_result_get_js_value(result);
  webkit_web_view_evaluate_javascript(view, kReplyScript, -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void on_form_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  static unsigned long calls = 0;
  (void)webkit_javascript_result_get_js_value(result);
  const std::string script =
      "window.__bareReply(" + std::to_string(4000000000UL - ++calls) + ", \"1.0.6\")";
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void on_destroy(GtkWidget*, gpointer) { gtk_main_quit(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fputs("usage: keymoor_bare_bridge URL [EXTENSION_FOLDER]\n", stderr);
    return 2;
  }
  const char* const url = argv[1];
  const char* const extensions = argc == 3 ? argv[2] : nullptr;
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("running the bare bridge failed: cannot open display\n", stderr);
    return 101;
  }

  WebKitWebContext* context = webkit_web_context_get_default();
  if (extensions != nullptr) webkit_web_context_set_web_extensions_directory(context, extensions);
  webkit_web_context_register_uri_scheme(context, "ipc", on_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "ipc");
  g_signal_connect(content, "script-message-received::ipcform", G_CALLBACK(on_form_message),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "ipcform");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare bridge");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), nullptr);
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                      "user-content-manager", content, nullptr));
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, url);
  gtk_widget_show_all(window);

  gtk_main();
  return 0;
}
