// The browser's keys and context menu of WebWindow: reload, find in page, print, back and
// forward, as the Windows web view gives them to a page, and the engine's own context menu
// without the items that would get round the navigation rule.
//
// A key acts only when the page did not keep it: the window's handler runs after the focused
// widget's, and the web view hands a key event back to GTK only once the page has not called
// preventDefault on it and the engine has no use for it.

#include "platform/linux/window/context_menu.h"
#include "platform/linux/window/web_window.h"

namespace keymoor::platform::gtk {
namespace {

// The engine uses Alt with the left and right arrow keys itself (it scrolls by a line), so it
// never hands them back and the window cannot tell whether the page kept them. This script
// looks from inside the page, in a world of its own that the page's scripts cannot reach, once
// the page's own listeners have all run.
constexpr char history_world[] = "keymoor-browser-keys";
constexpr char history_handler[] = "historyKey";
constexpr char history_script[] = R"js((function () {
  var handler = window.webkit && window.webkit.messageHandlers.historyKey;
  if (!handler) return;
  window.addEventListener('keydown', function (event) {
    if (!event.isTrusted || !event.altKey || event.ctrlKey || event.shiftKey || event.metaKey) return;
    var direction = event.key === 'ArrowLeft' ? 'back' : event.key === 'ArrowRight' ? 'forward' : '';
    if (!direction) return;
    setTimeout(function () {
      if (!event.defaultPrevented) handler.postMessage(direction);
    }, 0);
  }, true);
})();)js";

bool is_arrow(guint keyval) { return keyval == GDK_KEY_Left || keyval == GDK_KEY_Right; }

}  // namespace

void WebWindow::build_browser_keys() {
  g_signal_connect(content_, "script-message-received::historyKey", G_CALLBACK(on_history_key), this);
  webkit_user_content_manager_register_script_message_handler_in_world(content_, history_handler,
                                                                       history_world);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      history_script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, history_world, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, script);
  webkit_user_script_unref(script);

  g_signal_connect_after(window_, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
}

FindBar& WebWindow::find_bar() {
  // Made when first asked for: its widgets and icons would cost every start a few milliseconds
  // before the page could begin to load.
  if (!find_bar_) {
    find_bar_ = std::make_unique<FindBar>(view_);
    gtk_box_pack_start(GTK_BOX(layout_), find_bar_->widget(), FALSE, FALSE, 0);
  }
  return *find_bar_;
}

bool WebWindow::run(BrowserCommand command) {
  switch (command) {
    case BrowserCommand::None:
      return false;
    case BrowserCommand::Reload:
    case BrowserCommand::ReloadBypassingCache:
      // The window's own page stands for the address that failed: that is what loads again.
      if (recovery_ && recovery_->reload()) return true;
      if (command == BrowserCommand::Reload) {
        webkit_web_view_reload(view_);
      } else {
        webkit_web_view_reload_bypass_cache(view_);
      }
      return true;
    case BrowserCommand::Find:
      find_bar().open();
      return true;
    case BrowserCommand::FindNext:
      find_bar().step(FindBar::Direction::Next);
      return true;
    case BrowserCommand::FindPrevious:
      find_bar().step(FindBar::Direction::Previous);
      return true;
    case BrowserCommand::Print:
      printer_.open(GTK_WINDOW(window_), view_);
      return true;
    case BrowserCommand::Back:
      // Through the navigation rule like any other top-level load.
      if (webkit_web_view_can_go_back(view_)) webkit_web_view_go_back(view_);
      return true;
    case BrowserCommand::Forward:
      if (webkit_web_view_can_go_forward(view_)) webkit_web_view_go_forward(view_);
      return true;
  }
  return false;
}

gboolean WebWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  const BrowserCommand command =
      browser_command(event->keyval, static_cast<GdkModifierType>(event->state));
  if (command == BrowserCommand::None) return FALSE;
  // From the view these are the page's to report (history_script), even should an engine
  // hand them back one day; from the find bar they come here.
  if (is_arrow(event->keyval) &&
      gtk_window_get_focus(GTK_WINDOW(self->window_)) == GTK_WIDGET(self->view_)) {
    return FALSE;
  }
  return self->run(command) ? TRUE : FALSE;
}

void WebWindow::on_history_key(WebKitUserContentManager*, WebKitJavascriptResult* result,
                               gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* direction = jsc_value_to_string(value);
  if (g_strcmp0(direction, "back") == 0) {
    self->run(BrowserCommand::Back);
  } else if (g_strcmp0(direction, "forward") == 0) {
    self->run(BrowserCommand::Forward);
  }
  g_free(direction);
}

gboolean WebWindow::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                    WebKitHitTestResult*, gpointer) {
  return keep_safe_context_menu_items(menu) ? FALSE : TRUE;  // TRUE: nothing is shown
}

}  // namespace keymoor::platform::gtk
