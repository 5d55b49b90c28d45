#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/window/browser_keys.h"
#include "platform/linux/window/download_bar.h"
#include "platform/linux/window/download_flow.h"
#include "platform/linux/window/find_bar.h"
#include "platform/linux/window/loading_line.h"
#include "platform/linux/window/page_printer.h"
#include "platform/linux/window/page_recovery.h"
#include "platform/linux/window/unresponsive_bar.h"
#include "platform/shell.h"

namespace keymoor::platform::gtk {

class WebEngine;

// A GtkWindow whose client area is one WebKitWebView, below a menu bar when the core sets one
// and the find, download and not-responding bars while they show. The window part (geometry, state, events, the menu bar) is
// in web_window.cpp, the web view part (settings, scripts, navigation, loads, messages) in
// web_window_view.cpp, and the browser's keys and context menu in web_window_keys.cpp.
//
// Lifetime: the core owns this object. When the user closes the window GTK destroys the
// native window first; the Destroyed event is then the last thing this object does, because
// the core drops the object from within that event.
class WebWindow final : public platform::Window {
 public:
  static Result<std::unique_ptr<WebWindow>> create(WebEngine& engine, WindowDescription description);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  // The window that shows `view`, or null once that window is gone.
  static WebWindow* from_view(WebKitWebView* view);

  // --- platform::Window
  const std::string& label() const override { return description_.label; }
  bool alive() const override { return alive_; }
  Result<PhysicalPosition> inner_position() const override;
  Result<PhysicalPosition> outer_position() const override;
  Result<PhysicalSize> inner_size() const override;
  Result<PhysicalSize> outer_size() const override;
  Result<double> scale_factor() const override;
  Result<std::optional<Monitor>> current_monitor() const override;
  Result<std::string> title() const override;
  Result<Theme> theme() const override;
  Result<WindowFlags> flags() const override;
  Result<PhysicalRect> webview_bounds() const override;
  Status show() override;
  Status hide() override;
  Status restore() override;
  Result<bool> set_foreground() override;
  Status nudge_foreground_lock() override;
  Status set_maximized(bool maximized) override;
  Status popup_menu(MenuDescription menu, std::optional<PhysicalPosition> at,
                    MenuHandler handler) override;
  Status set_menu(std::optional<MenuDescription> menu, MenuHandler handler) override;
  Status evaluate_script(std::string_view script) override;

  // --- Called by the engine, on the main thread
  // The navigation rule's verdict for a top-level request that the web process is holding.
  NavigationDecision judge_top_level_navigation(std::string_view uri);
  void handle_protocol_request(WebKitURISchemeRequest* request);
  // A download of this window's web view has started; nothing of it is written yet.
  void take_download(WebKitDownload* download);

 private:
  // The web view's data entry that leads back to its window.
  static constexpr char view_key[] = "keymoor-web-window";

  WebWindow(WebEngine& engine, WindowDescription description);

  // web_window.cpp
  void build_window();
  void connect_window_signals();
  Status check_alive() const;
  int scale() const;
  GdkWindow* native() const;
  void emit(WindowEvent event);
  void detach();
  void remove_menu_bar();
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void on_scale_changed(GObject*, GParamSpec*, gpointer self);
  static void on_theme_changed(GObject*, GParamSpec*, gpointer self);

  // web_window_view.cpp
  void build_view();
  bool admitted(std::string_view address) const;
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_uri_changed(GObject* view, GParamSpec*, gpointer self);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer self);
  static void on_zoom_changed(GObject* view, GParamSpec*, gpointer);
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
  // Whether the window's handler lets the user save `uri`; a yes takes the user's input with it.
  bool download_asked_for(std::string_view uri);

  // web_window_keys.cpp
  void build_browser_keys();
  FindBar& find_bar();
  bool run(BrowserCommand command);
  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
  static void on_history_key(WebKitUserContentManager*, WebKitJavascriptResult* result,
                             gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                  WebKitHitTestResult*, gpointer);

  WebEngine& engine_;
  WindowDescription description_;
  GtkWidget* window_ = nullptr;
  GtkWidget* layout_ = nullptr;  // a vertical box: the menu bar, if any, above the web view
  GtkWidget* page_area_ = nullptr;  // an overlay: the web view, the loading line over its top
  WebKitWebView* view_ = nullptr;
  GtkWidget* menu_bar_ = nullptr;                // owned reference, or none
  GtkAccelGroup* menu_accelerators_ = nullptr;  // the bar's shortcuts; owned, or none
  WebKitUserContentManager* content_ = nullptr;  // owned
  std::unique_ptr<FindBar> find_bar_;  // made on first use
  std::unique_ptr<PageRecovery> recovery_;
  std::unique_ptr<UnresponsiveBar> unresponsive_bar_;
  std::unique_ptr<LoadingLine> loading_line_;
  PagePrinter printer_;
  std::uint64_t page_id_ = 0;
  bool alive_ = true;
  GdkWindowState state_{};
  // The last client-area geometry reported, in logical pixels, so that only changes become
  // Resized and Moved events.
  std::optional<GdkRectangle> last_geometry_;
  // The last top-level address the navigation rule admitted. A top-level response for any
  // other address did not pass the rule and is refused.
  std::string admitted_top_level_;
  // The address of the top-level document that is committed in the view, which is the one
  // whose scripts may be posting; empty until the first document commits.
  std::string committed_document_;
  bool has_focus_ = false;
  // When the user last clicked or typed in the top-level document, by the web process's word.
  std::optional<std::int64_t> top_input_us_;
  // The address of the top-level response that the window turned into a download.
  std::string expected_download_;
  std::unique_ptr<DownloadBar> download_bar_;
  std::vector<std::unique_ptr<DownloadFlow>> downloads_;
  // The service's top-level document may write the clipboard while the window has the focus.
  void update_clipboard_access();
};

}  // namespace keymoor::platform::gtk
