#pragma once

// The seam between the portable core and a desktop window shell. Everything the core needs
// from the operating system passes through the interfaces declared here; back ends translate,
// the core decides. No operating-system or toolkit type appears in these signatures.
//
// Threads: the main thread creates the shell, runs its loop and owns every window, web view,
// tray icon and menu. Unless a method says "any thread", call it on the main thread only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/error.h"

namespace keymoor::platform {

// ---------------------------------------------------------------------------------------------
// Geometry and images

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
  friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct PhysicalRect {
  PhysicalPosition position;
  PhysicalSize size;
  friend bool operator==(const PhysicalRect&, const PhysicalRect&) = default;
};

// Extra pixels that a decorated window's frame adds around its client area.
struct FrameInsets {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const FrameInsets&, const FrameInsets&) = default;
};

struct CursorPosition {
  double x = 0;
  double y = 0;
};

struct Monitor {
  std::optional<std::string> name;
  PhysicalRect bounds;
  PhysicalRect work_area;  // the part not covered by task bars and panels
  double scale_factor = 1.0;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// Straight (not premultiplied) RGBA pixels, rows top to bottom. A view: the caller keeps the
// pixels alive for the duration of the call; back ends copy what they keep.
struct ImageView {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class Theme : std::uint8_t { Light, Dark };

// ---------------------------------------------------------------------------------------------
// Menus

enum class MenuItemKind : std::uint8_t { Normal, Check, Separator, Submenu };

// What an item does natively in the focused web view when it is activated, besides being
// reported to the menu handler.
enum class MenuRole : std::uint8_t { None, Copy, Cut, Paste, SelectAll, Undo, Redo };

struct MenuItem {
  MenuItemKind kind = MenuItemKind::Normal;
  std::string id;    // reported by the menu handler when the item is activated
  std::string text;  // may carry "&" mnemonics as written
  bool enabled = true;
  bool checked = false;  // Check items only
  std::optional<std::string> accelerator;  // shown beside the text, e.g. "CmdOrCtrl+Shift+Q"
  std::optional<ImageView> icon;           // Normal items only; pixels live as long as the call
  MenuRole role = MenuRole::None;
  std::vector<MenuItem> children;  // Submenu items only
};

struct MenuDescription {
  std::vector<MenuItem> items;
};

// Receives the id of an activated menu item, on the main thread.
using MenuHandler = std::function<void(std::string_view item_id)>;

// ---------------------------------------------------------------------------------------------
// Tray icons

enum class MouseButton : std::uint8_t { Left, Right, Middle };
enum class ButtonState : std::uint8_t { Up, Down };

struct TrayEvent {
  enum class Kind : std::uint8_t { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  MouseButton button = MouseButton::Left;  // Click and DoubleClick
  ButtonState state = ButtonState::Up;     // Click
  std::string id;                          // the tray icon's id
  PhysicalPosition pointer;
  PhysicalRect icon_rect;
};

struct TrayDescription {
  std::string id;
  std::optional<ImageView> icon;  // no icon when absent or when the pixels cannot become one
  std::optional<std::string> tooltip;
  std::optional<std::string> title;
  std::optional<MenuDescription> menu;
  bool menu_on_left_click = true;  // the menu always opens on the right button
  MenuHandler on_menu;
  std::function<void(const TrayEvent&)> on_event;
};

// A tray icon in the notification area. Destroying the object removes the icon.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual const std::string& id() const = 0;
  // Replaces or removes (nullopt) the icon image.
  virtual Status set_icon(std::optional<ImageView> icon) = 0;
  virtual Status set_tooltip(std::optional<std::string_view> tooltip) = 0;
  virtual Status set_title(std::optional<std::string_view> title) = 0;
  // Replaces or removes the menu; activations go to the description's on_menu handler.
  virtual Status set_menu(std::optional<MenuDescription> menu) = 0;
  virtual Status set_visible(bool visible) = 0;
  virtual Status set_menu_on_left_click(bool on_left) = 0;
};

// ---------------------------------------------------------------------------------------------
// Windows and their web views

enum class PageLoadKind : std::uint8_t { Started, Finished };
enum class NavigationDecision : std::uint8_t { Allow, Cancel };

// One request that a page sent to the web view's "ipc" protocol.
struct ProtocolRequest {
  std::string method;
  std::string uri;  // as the engine reports it, still percent-encoded
  std::vector<std::pair<std::string, std::string>> headers;  // every header, original case
  std::vector<std::uint8_t> body;
  // Set by back ends whose engine cannot read every body safely (WebKitGTK crashes reading
  // Blob-backed bodies): `body` is then empty and this reads it, on the main thread, at most
  // once. The core reads only bodies of requests that carry the process's invoke key.
  std::function<std::vector<std::uint8_t>()> read_body;
};

// A response body: bytes, or a text taken over as it stands, so that a large JSON reply (an
// image's pixels run to megabytes) reaches the engine without being copied on the way.
class ResponseBody {
 public:
  // Made implicitly from either, as a plain byte vector was before.
  ResponseBody() = default;
  ResponseBody(std::vector<std::uint8_t> bytes) : storage_(std::move(bytes)) {}
  ResponseBody(std::string text) : storage_(std::move(text)) {}

  const std::uint8_t* data() const {
    return std::visit(
        [](const auto& held) { return reinterpret_cast<const std::uint8_t*>(held.data()); },
        storage_);
  }
  std::size_t size() const {
    return std::visit([](const auto& held) { return held.size(); }, storage_);
  }
  bool empty() const { return size() == 0; }
  std::string_view text() const { return {reinterpret_cast<const char*>(data()), size()}; }

 private:
  std::variant<std::vector<std::uint8_t>, std::string> storage_;
};

struct ProtocolResponse {
  std::uint16_t status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  ResponseBody body;
};

// Completes one protocol request. Call exactly once, from any thread; back ends hop to the
// main thread themselves. A responder that is never called leaves the page's request pending.
using ProtocolResponder = std::function<void(ProtocolResponse)>;

struct WindowEvent {
  enum class Kind : std::uint8_t {
    Resized,         // size: new client-area size
    Moved,           // position: new client-area position
    CloseRequested,  // the user asked to close; set prevent_close to keep the window
    Destroyed,       // the native window is gone; the Window object stays valid but inert
    Focused,
    Blurred,
    ScaleChanged,  // scale_factor, size
    ThemeChanged,  // theme
  };
  Kind kind = Kind::Resized;
  PhysicalSize size;
  PhysicalPosition position;
  double scale_factor = 1.0;
  Theme theme = Theme::Light;
  bool prevent_close = false;
};

// A download that the engine is about to start in a window's web view, before a byte of it is
// written anywhere. A back end that sees downloads reports every one of the web view and
// cancels those the window's handler does not take. (The Windows back end does not see them
// yet: the engine's own download flow saves them.)
struct DownloadRequest {
  std::string url;           // what is to be saved: a blob:, data: or network address
  std::string document_url;  // the top-level document committed when the download started
  // Since the user last clicked or pressed a key in the top-level document itself (input that
  // lands in a frame does not count); nullopt when never.
  std::optional<std::chrono::milliseconds> since_top_document_input;
};

// What a start of the program is to its user profile.
enum class ProfileClaim : std::uint8_t {
  First,       // the profile's program: it runs
  HandedOver,  // the profile's program runs already and has heard of this start
};

struct WindowDescription {
  std::string label;
  std::string url;  // loaded once the web view exists
  std::string title;
  LogicalSize inner_size{800, 600};
  bool resizable = true;
  // Initial position of the window's outer frame; the shell's placement when absent.
  std::optional<LogicalPosition> position;
  std::optional<ImageView> icon;
  // Run at document start in the top-level frame of every document whose origin is
  // `document_start_origin`, in this order. Documents of any other origin get none of them,
  // nor window.ipc: the scripts hold the bridge's invoke key.
  std::vector<std::string> document_start_scripts;
  // An origin as the URL parser serialises it ("https://host" or "http://host:port").
  std::string document_start_origin;

  // Asked for every top-level navigation with the URL text the engine reports, before the
  // navigation starts. Sub-frame navigations never reach it. Requests for new windows
  // (window.open, target "_blank") are always refused by the shell and never reach it.
  std::function<NavigationDecision(std::string_view url)> on_navigation;
  // Started when the top-level document starts to receive content, Finished when the
  // top-level navigation completed (successfully or not; may repeat for error pages).
  std::function<void(PageLoadKind, std::string_view url)> on_page_load;
  // Requests to the "ipc" protocol of this web view, from any document it shows.
  std::function<void(ProtocolRequest, ProtocolResponder)> on_protocol;
  // Texts posted through window.ipc.postMessage, with the address of the top-level document
  // committed in the view when the text arrived (a pending navigation's target is not it;
  // same-document changes of the address are). Texts that arrive while the view holds no
  // committed document are dropped.
  std::function<void(std::string text, std::string page_url)> on_posted_message;
  // The longest text on_posted_message takes, in bytes of UTF-8. Every frame can post, so a
  // back end that can tell a text's length before copying it out of the engine drops longer
  // ones unseen and without a word; the handler checks again what reaches it.
  std::size_t max_posted_message_bytes = std::numeric_limits<std::size_t>::max();
  std::function<void(WindowEvent&)> on_event;
  // Asked for every download of the web view, on the main thread: true lets the user choose
  // where it goes (the desktop's save dialog), false cancels it. Without a handler every
  // download is cancelled.
  std::function<bool(const DownloadRequest&)> on_download;
};

// Boolean window state, as the window commands report it.
struct WindowFlags {
  bool always_on_top = false;
  bool closable = true;
  bool decorated = true;
  bool enabled = true;
  bool focused = false;  // the window is the foreground window
  bool fullscreen = false;
  bool maximizable = true;
  bool maximized = false;
  bool minimizable = true;
  bool minimized = false;
  bool resizable = true;
  bool visible = true;
};

// A top-level window holding one web view. Owned by the core's window registry; destroying
// the object destroys the native window if it still exists (without a CloseRequested event).
class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;
  // False once the native window was destroyed; every other method then fails.
  virtual bool alive() const = 0;

  virtual Result<PhysicalPosition> inner_position() const = 0;
  virtual Result<PhysicalPosition> outer_position() const = 0;
  virtual Result<PhysicalSize> inner_size() const = 0;
  virtual Result<PhysicalSize> outer_size() const = 0;
  virtual Result<double> scale_factor() const = 0;
  virtual Result<std::optional<Monitor>> current_monitor() const = 0;
  virtual Result<std::string> title() const = 0;
  virtual Result<Theme> theme() const = 0;
  virtual Result<WindowFlags> flags() const = 0;
  // The web view's rectangle inside the window's client area.
  virtual Result<PhysicalRect> webview_bounds() const = 0;

  // Makes the window visible (and activated when it may take the focus). The core decides
  // whether to call it.
  virtual Status show() = 0;
  virtual Status hide() = 0;
  // Brings a minimised window back in the state it had before (maximised or not); nothing for
  // a window that is not minimised. The core decides whether to call it.
  virtual Status restore() = 0;
  // Asks the system to make this the foreground window; false when the system refused.
  virtual Result<bool> set_foreground() = 0;
  // Works around a foreground lock (on Windows a press and release of the Alt key); a no-op
  // where no such lock exists.
  virtual Status nudge_foreground_lock() = 0;
  virtual Status set_maximized(bool maximized) = 0;
  virtual Status popup_menu(MenuDescription menu, std::optional<PhysicalPosition> at,
                            MenuHandler handler) = 0;
  // Shows `menu` as the window's menu bar, replacing the one before; nullopt removes it.
  // Activations go to `handler` on the main thread. The web view keeps its page; where the bar
  // takes room inside the client area, webview_bounds() is the part below it.
  virtual Status set_menu(std::optional<MenuDescription> menu, MenuHandler handler) = 0;

  // Runs a script in the web view's top-level document without waiting for its result.
  virtual Status evaluate_script(std::string_view script) = 0;
};

// ---------------------------------------------------------------------------------------------
// The shell

// How pages address the shell's own protocols ("ipc", "bridge") on a back end.
struct ProtocolAddressing {
  // The operating-system name the page scripts are told: "windows" makes them address a
  // protocol P as <scheme>://P.localhost/, any other name as P://localhost/.
  std::string os_name = "windows";
  std::string scheme = "http";
  // The origin of the shell's own page protocol, which the permission check counts as local.
  std::string own_protocol_origin = "http://bridge.localhost";
};

// Where the web views of the process keep what their pages store. Both folders belong to the
// engine, which lays them out as it likes.
struct WebDataFolders {
  std::string data;   // cookies, local storage, indexed databases: the service's sign-in state
  std::string cache;  // what the engine can fetch or build again
  friend bool operator==(const WebDataFolders&, const WebDataFolders&) = default;
};

enum class KnownFolder : std::uint8_t {
  Audio, Cache, Config, Data, LocalData, Desktop, Document, Download, Font, Home, Picture,
  Public, Runtime, Template, Video,
};

class Shell {
 public:
  virtual ~Shell() = default;

  // --- Event loop
  // Runs the loop on the main thread until quit() is called, then returns quit's code.
  // `on_ready` runs once, on the loop's first iteration.
  virtual int run(std::function<void()> on_ready) = 0;
  // Any thread. Queues a task to run on the main thread in posting order; false when the
  // loop has ended and the task was dropped.
  virtual bool post(std::function<void()> task) = 0;
  // Any thread. True on the thread that runs (or will run) the loop.
  virtual bool on_main_thread() const = 0;
  // Ends the loop after the current task; run() then returns `code`.
  virtual void quit(int code) = 0;

  // --- Windows
  // Where pages reach the shell's protocols; the Windows form unless a back end says otherwise.
  virtual ProtocolAddressing protocol_addressing() const { return {}; }
  // Creates a window and its web view and starts loading description.url. Every handler of
  // the description is called on the main thread.
  virtual Result<std::unique_ptr<Window>> create_window(WindowDescription description) = 0;
  // The frame that decorations add around a client area at this scale, as the system would
  // compute it before the window exists.
  virtual Result<FrameInsets> decoration_frame(double scale_factor) const = 0;

  // Called at most once, by start-up, before the first window. Lets every web view of the
  // process keep its pages' state there, cookies included, from one run to the next. Where the
  // shell makes the folders (Linux) it makes both if they are missing and opens them to the user
  // alone, whatever the process's file-creation mask, and fails, naming the folder, when either
  // cannot be made private; web views then keep that state in memory only and lose it at exit,
  // as they do when this is never called. Where the engine makes and owns its data folder
  // (Windows' web view runtime, which keeps its caches inside it) the shell only remembers
  // `data` for the web views it creates.
  virtual Status keep_web_data(const WebDataFolders& folders) = 0;

  // --- One program per user profile
  // Main thread, once, after keep_web_data and before any window or tray icon. Where the
  // platform keeps one program per profile (Linux), the first program of `data_folder` holds
  // the profile until it ends and is told of every later start through `on_later_start`, on
  // the main thread; a later start makes the first one hear of it and gets HandedOver, and
  // fails when no program answers. Everywhere else, and where nothing can be held, First.
  virtual Result<ProfileClaim> claim_profile(std::string_view data_folder,
                                             std::function<void()> on_later_start) = 0;

  // --- Monitors and cursor
  virtual Result<std::vector<Monitor>> monitors() const = 0;
  virtual Result<std::optional<Monitor>> primary_monitor() const = 0;
  virtual Result<CursorPosition> cursor_position() const = 0;

  // --- Tray and menus
  virtual Result<std::unique_ptr<TrayIcon>> create_tray(TrayDescription description) = 0;

  // --- External opener (any thread; neither waits for the launched program)
  // Opens the text with the handler the desktop associates with it: an address (a scheme and a
  // colon) as the address it is, an absolute path as the file or folder it names (a folder in
  // the file manager). A relative path fails with "not an absolute path or a URL: " + text and
  // is never resolved against the working folder.
  virtual Status open_default(std::string_view text) = 0;
  // Starts `program` with `text` as its one and only argument, never through a shell; a
  // relative path fails as for open_default.
  virtual Status open_with(std::string_view text, std::string_view program) = 0;

  // --- Folders and process (any thread)
  virtual Result<std::string> known_folder(KnownFolder folder) const = 0;
  virtual Result<std::string> executable_path() const = 0;
  virtual Result<std::string> temp_folder() const = 0;
  virtual Result<std::string> current_folder() const = 0;
  virtual std::uint32_t process_id() const = 0;
  virtual Status set_environment(std::string_view name, std::string_view value) = 0;
  // Fills `out` from the operating system's cryptographic random generator.
  virtual Status random_bytes(std::span<std::uint8_t> out) = 0;
};

// Implemented by each back end: starts the toolkit on the calling (main) thread.
Result<std::unique_ptr<Shell>> create_shell();

}  // namespace keymoor::platform
