// A web-process extension for keymoor_bare_bridge that costs the engine what the program's
// navigation guard costs it: a "send-request" handler on every page. The engine then hands
// every request of the page, each bridge call's included, to the handler as an object of its
// own and reads it back afterwards. The handler only reads the address and lets the request go;
// the program's handler does not much more for a request that is no top-level navigation.
//
// The bare program loads it when given the folder that holds it. Against that program, the
// program's round trip shows the bridge's own cost without the guard's.

#include <webkit2/webkit-web-extension.h>

namespace {

gboolean on_send_request(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*,
                         gpointer) {
  (void)webkit_uri_request_get_uri(request);
  return FALSE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
