// The web view half of WebWindow: settings, document-start scripts, the posted-message
// channel, navigation and new-window policy, load events, the protocol hand-off and zoom; and
// what keeps the page alive (page_recovery.h, unresponsive_bar.h, loading_line.h).

#include <chrono>
#include <cstring>
#include <utility>

#include "platform/document_script.h"
#include "platform/linux/system/opener.h"
#include "platform/linux/web_view/protocol.h"
#include "platform/linux/web_view/web_engine.h"
#include "platform/linux/web_view/web_extension/navigation_wire.h"
#include "platform/linux/window/clipboard_access.h"
#include "platform/linux/window/web_window.h"

namespace keymoor::platform::gtk {
namespace {

constexpr char message_handler[] = "ipc";

// window.ipc for the top-level document: a frozen object whose postMessage hands its text to
// the shell. The engine's handler is captured before any page script runs, so a page cannot
// redirect the channel by replacing window.webkit afterwards.
constexpr char ipc_script[] = R"js(  (function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.ipc;
  if (!handler) return;
  var post = handler.postMessage;
  var apply = Reflect.apply;
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: function (message) { apply(post, handler, [message]); }
    }),
    enumerable: false,
    writable: false,
    configurable: false
  });
  })();
)js";

// Whether two absolute addresses share scheme, host and port.
bool same_origin(const char* a, const std::string& b) {
  GUri* first = g_uri_parse(a, G_URI_FLAGS_NONE, nullptr);
  GUri* second = g_uri_parse(b.c_str(), G_URI_FLAGS_NONE, nullptr);
  const bool same = first != nullptr && second != nullptr &&
                    g_strcmp0(g_uri_get_scheme(first), g_uri_get_scheme(second)) == 0 &&
                    g_strcmp0(g_uri_get_host(first), g_uri_get_host(second)) == 0 &&
                    g_uri_get_port(first) == g_uri_get_port(second);
  if (first != nullptr) g_uri_unref(first);
  if (second != nullptr) g_uri_unref(second);
  return same;
}

// Whether a string value has more than `limit` UTF-16 code units, read without copying the
// text out of the engine (a posting frame may be foreign, its text hundreds of MB). The text's
// UTF-8 form has at least as many bytes as it has code units.
bool longer_than(JSCValue* text, std::size_t limit) {
  JSCValue* length = jsc_value_object_get_property(text, "length");
  if (length == nullptr) return false;
  const bool longer =
      jsc_value_is_number(length) && jsc_value_to_double(length) > static_cast<double>(limit);
  g_object_unref(length);
  return longer;
}

// The engine's pattern for the documents of `origin`: its scheme and host, for patterns carry
// no port. Empty when the origin cannot be parsed.
std::string allow_pattern(const std::string& origin) {
  GUri* uri = g_uri_parse(origin.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return {};
  const char* host = g_uri_get_host(uri);
  std::string pattern;
  if (host != nullptr && *host != '\0') {
    const bool literal = std::strchr(host, ':') != nullptr;  // an IPv6 address
    pattern = std::string(g_uri_get_scheme(uri)) + "://" + (literal ? "[" : "") + host +
              (literal ? "]" : "") + "/*";
  }
  g_uri_unref(uri);
  return pattern;
}

// Whether the engine would save the response rather than show it: an attachment, or a type it
// cannot show.
bool would_download(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return true;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  SoupMessageHeaders* headers = response != nullptr ? webkit_uri_response_get_http_headers(response)
                                                    : nullptr;
  if (headers == nullptr) return false;
  char* disposition = nullptr;
  const bool attachment =
      soup_message_headers_get_content_disposition(headers, &disposition, nullptr) &&
      g_ascii_strcasecmp(disposition, "attachment") == 0;
  g_free(disposition);
  return attachment;
}

// The document-start script, for top-level documents of `origin` only. The engine's allow-list
// spares other hosts even the script's evaluation, but its patterns leave the port out: the
// script's own guard turns away the service's host on another port.
void add_document_start_script(WebKitUserContentManager* content, const std::string& origin,
                               const std::string& source) {
  const std::string pattern = allow_pattern(origin);
  if (pattern.empty()) return;  // no document is of an origin that cannot be parsed
  const char* const allow_list[] = {pattern.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

void WebWindow::build_view() {
  content_ = webkit_user_content_manager_new();
  g_signal_connect(content_, "script-message-received::ipc", G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler(content_, message_handler);
  add_document_start_script(
      content_, description_.document_start_origin,
      document_start_script(description_.document_start_origin, ipc_script,
                            description_.document_start_scripts));

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine_.context(),
                                       "user-content-manager", content_, "settings", settings,
                                       nullptr));
  g_object_unref(settings);
  g_object_set_data(G_OBJECT(view_), view_key, this);
  page_id_ = webkit_web_view_get_page_id(view_);
  engine_.add_page(page_id_, this);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "notify::uri", G_CALLBACK(on_uri_changed), this);
  g_signal_connect(view_, "notify::zoom-level", G_CALLBACK(on_zoom_changed), this);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(on_user_message), this);
  // The loading line lies over the page's top edge rather than above it, so that the page does
  // not move when the line comes and goes.
  page_area_ = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(page_area_), GTK_WIDGET(view_));
  gtk_box_pack_end(GTK_BOX(layout_), page_area_, TRUE, TRUE, 0);
  loading_line_ = std::make_unique<LoadingLine>(view_);
  gtk_widget_set_valign(loading_line_->widget(), GTK_ALIGN_START);
  gtk_overlay_add_overlay(GTK_OVERLAY(page_area_), loading_line_->widget());
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(page_area_), loading_line_->widget(), TRUE);
  recovery_ = std::make_unique<PageRecovery>(view_);
  unresponsive_bar_ = std::make_unique<UnresponsiveBar>(
      view_, [recovery = recovery_.get()] { recovery->restart_web_process(); });
  gtk_box_pack_start(GTK_BOX(layout_), unresponsive_bar_->widget(), FALSE, FALSE, 0);
  build_browser_keys();
}

NavigationDecision WebWindow::judge_top_level_navigation(std::string_view uri) {
  const NavigationDecision decision =
      description_.on_navigation ? description_.on_navigation(uri) : NavigationDecision::Allow;
  if (decision == NavigationDecision::Allow) admitted_top_level_.assign(uri);
  return decision;
}

bool WebWindow::admitted(std::string_view address) const {
  if (address == admitted_top_level_) return true;
  // A strict-transport upgrade turns the admitted http address into its https form inside the
  // network layer, without a redirect the extension could see; the host, which the rule
  // judged, is the same.
  constexpr std::string_view http = "http://";
  constexpr std::string_view https = "https://";
  return admitted_top_level_.starts_with(http) && address.starts_with(https) &&
         address.substr(https.size()) == std::string_view(admitted_top_level_).substr(http.size());
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      // Frames and the top level look alike here; the web process extension judges the
      // top-level requests just before they are sent (see judge_top_level_navigation).
      return FALSE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Links with target "_blank" ask here first; no window is ever opened.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const bool top_level = webkit_response_policy_decision_is_main_frame_main_resource(response);
      const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      const std::string_view address = uri != nullptr ? uri : "";
      // A top-level document that the rule did not admit never shows: requests that the
      // rule cancelled end here, and so would any top-level load the extension missed. Blank
      // pages carry nothing from any network.
      if (top_level && !self->admitted(address) && !address.starts_with("about:")) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      if (!would_download(response)) return FALSE;
      // A frame's attachment is never saved; the top level's only when the user asked for it.
      if (top_level && self->download_asked_for(address)) {
        self->expected_download_.assign(address);
        webkit_policy_decision_download(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void WebWindow::update_clipboard_access() {
  if (view_ == nullptr) return;
  allow_clipboard_writes(view_, has_focus_ && !committed_document_.empty() &&
                                    same_origin(committed_document_.c_str(),
                                                description_.document_start_origin));
}

bool WebWindow::download_asked_for(std::string_view uri) {
  if (!description_.on_download) return false;
  // One save dialog at a time: a page cannot stack dialogs on the user.
  for (const auto& flow : downloads_) {
    if (flow->choosing()) return false;
  }
  DownloadRequest request{.url = std::string(uri), .document_url = committed_document_,
                          .since_top_document_input = std::nullopt};
  if (top_input_us_) {
    request.since_top_document_input =
        std::chrono::milliseconds((g_get_monotonic_time() - *top_input_us_) / 1000);
  }
  if (!description_.on_download(request)) return false;
  top_input_us_.reset();  // one download for each thing the user did
  return true;
}

void WebWindow::take_download(WebKitDownload* download) {
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  const std::string address = uri != nullptr ? uri : "";
  // A top-level response the window itself made a download was judged then; any other
  // download (a download link) is judged now, before a byte of it is written.
  const bool expected = !expected_download_.empty() && address == expected_download_;
  if (expected) expected_download_.clear();
  if (!alive_ || view_ == nullptr || (!expected && !download_asked_for(address))) {
    webkit_download_cancel(download);
    return;
  }
  if (!download_bar_) {
    download_bar_ = std::make_unique<DownloadBar>([](const std::string& folder) {
      (void)open_default(folder);  // the file manager; nothing to do when it cannot start
    });
    gtk_box_pack_start(GTK_BOX(layout_), download_bar_->widget(), FALSE, FALSE, 0);
  }
  downloads_.push_back(std::make_unique<DownloadFlow>(
      download, GTK_WINDOW(window_), *download_bar_, [this](DownloadFlow* ended) {
        std::erase_if(downloads_, [ended](const auto& flow) { return flow.get() == ended; });
      }));
}

gboolean WebWindow::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (std::strcmp(webkit_user_message_get_name(message), wire::top_input_message) != 0) {
    return FALSE;
  }
  static_cast<WebWindow*>(data)->top_input_us_ = g_get_monotonic_time();
  return TRUE;
}

GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // window.open: no second window; the page receives null
}

void WebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  if (event == WEBKIT_LOAD_COMMITTED) {
    self->committed_document_.assign(uri != nullptr ? uri : "");
    self->top_input_us_.reset();  // the user's input was in the document before
    self->update_clipboard_access();
  }
  if (!self->description_.on_page_load) return;
  // "Started" is the moment the document starts to receive content, which the engine calls
  // committed; its own "started" also comes for navigations that are then cancelled.
  PageLoadKind kind;
  if (event == WEBKIT_LOAD_COMMITTED) {
    kind = PageLoadKind::Started;
  } else if (event == WEBKIT_LOAD_FINISHED) {
    kind = PageLoadKind::Finished;
  } else {
    return;
  }
  self->description_.on_page_load(kind, uri != nullptr ? uri : "");
}

void WebWindow::on_uri_changed(GObject* view, GParamSpec*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  auto* web_view = WEBKIT_WEB_VIEW(view);
  // The view's address also turns into the requested one while a navigation is only pending
  // (and, for the back and forward keys, before it even starts), with the old document still
  // running. Only a change while nothing loads, within the committed document's origin, is
  // the document's own (history.pushState, a fragment).
  if (webkit_web_view_is_loading(web_view)) return;
  const char* uri = webkit_web_view_get_uri(web_view);
  if (uri != nullptr && same_origin(uri, self->committed_document_)) {
    self->committed_document_.assign(uri);
  }
}

void WebWindow::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                  gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  if (!self->description_.on_posted_message || self->view_ == nullptr) return;
  // Before the first document commits nothing has run the shell's scripts; a post then can
  // only come from a document that the view no longer shows.
  if (self->committed_document_.empty()) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;  // the channel carries texts only
  if (longer_than(value, self->description_.max_posted_message_bytes)) return;
  char* text = jsc_value_to_string(value);
  // The engine does not say which frame posted. Only the top-level document knows the invoke
  // key: window.ipc and the bridge's scripts are injected into the top frame alone, and a
  // frame's post, which reaches the same handler, carries no key and is dropped by the bridge.
  // The top-level document is the one committed last; the view's own address would already
  // name a navigation's target while the old document still runs.
  self->description_.on_posted_message(text != nullptr ? text : "", self->committed_document_);
  g_free(text);
}

void WebWindow::on_zoom_changed(GObject* view, GParamSpec*, gpointer) {
  // WebKitGTK binds no zoom to Ctrl with the wheel or with plus, minus and 0 (measured with
  // 2.50: those events reach the page and the zoom stays), so they are left to the page. Should
  // anything zoom the view all the same, it goes back to 100 %.
  auto* web_view = WEBKIT_WEB_VIEW(view);
  if (webkit_web_view_get_zoom_level(web_view) != 1.0) webkit_web_view_set_zoom_level(web_view, 1.0);
}

void WebWindow::handle_protocol_request(WebKitURISchemeRequest* request) {
  dispatch_protocol_request(request, description_.on_protocol, engine_.queue());
}

Status WebWindow::evaluate_script(std::string_view script) {
  if (auto alive = check_alive(); !alive) return alive;
  if (!engine_.queue()->on_main_thread()) return fail("scripts are evaluated on the main thread");
  // Through the web-process extension, which evaluates it in the main frame without handing
  // the value back (see navigation_wire.h).
  GVariant* text = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, script.data(), script.size(), 1);
  webkit_web_view_send_message_to_page(view_, webkit_user_message_new(wire::evaluate_message, text),
                                       nullptr, nullptr, nullptr);
  return {};
}

}  // namespace keymoor::platform::gtk
