// Drives the Windows tray icon, native menus and icons through their interfaces and prints
// what it sees as key=value lines on standard output, for tray_test.sh.
//
//   tray_probe.exe unit                 icons, menu bitmaps and menus, checked on the spot
//   tray_probe.exe accelerator TEXT...  accelerator_text of each TEXT
//   tray_probe.exe tray                 a tray icon, then commands from standard input, one a
//                                       line, each answered by its results and "done=<command>"
//
// Commands of the tray mode: left_menu 0|1, menu full|none, menu_open, present, repaint,
// visible 0|1, tooltip TEXT, icon none|magenta|green, taskbar_created, destroy,
// destroy_on_pick (the next pick destroys the tray icon from within the menu handler),
// create [noicon], absent 0|1 (the notification area refuses every call while 1), keyboard_menu
// X Y (the menu key on the icon, anchored at X,Y), menu_rect, focus_returns, quit.
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/shell.h"
#include "platform/windows/icons/icon.h"
#include "platform/windows/menus/menus.h"
#include "platform/windows/system/text.h"
#include "platform/windows/tray/notify_icon.h"

namespace {

using keymoor::platform::ImageView;
using keymoor::platform::MenuDescription;
using keymoor::platform::MenuItem;
using keymoor::platform::MenuItemKind;
using keymoor::platform::MenuRole;
using keymoor::platform::TrayDescription;
using keymoor::platform::TrayEvent;
using keymoor::platform::TrayIcon;
namespace win = keymoor::platform::windows;

// Flushes after each line because standard output to a pipe is buffered in blocks: without it a
// script waiting for an answer would see nothing until the buffer filled or the process ended.
void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Two lower-case digits a byte, high half first, with commas between: the bytes 0, 255 and 16 give
// "00,ff,10". A count of zero gives an empty string.
std::string hex(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.push_back(',');
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

// Builds the pixels as four bytes each in the order red, green, blue, alpha, so a 4 by 4 image is
// 64 bytes. A zero side gives an empty vector.
std::vector<std::uint8_t> solid(std::uint32_t width, std::uint32_t height, std::uint8_t r,
                                std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {r, g, b, a});
  return pixels;
}

// A bitmap's pixels as a top-down 32-bit DIB, whatever it was made as.
std::vector<std::uint8_t> read_pixels(HBITMAP bitmap, BITMAP* shape) {
  BITMAP info{};
  GetObjectW(bitmap, sizeof(info), &info);
  if (shape != nullptr) *shape = info;
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(header.bmiHeader);
  header.bmiHeader.biWidth = info.bmWidth;
  // A negative height asks GetDIBits for the top row first. With a positive one the rows would
  // come bottom first, and the offsets the callers compute would name other pixels.
  header.bmiHeader.biHeight = -info.bmHeight;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  // Rows of 32-bit pixels need no padding, so the size is just width times height times 4. The
  // bytes come back as blue, green, red, alpha: opaque red reads 00,00,ff,ff.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(info.bmWidth) * info.bmHeight * 4);
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &header,
            DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// The first byte of each row of an icon's monochrome mask.
std::string mask_rows(HBITMAP mask) {
  BITMAP info{};
  GetObjectW(mask, sizeof(info), &info);
  // A one-bit DIB has a colour table of two entries, which GetDIBits writes behind the header.
  // BITMAPINFO has room for only one, so this struct supplies the second and is cast where it is
  // passed.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
  } header{};
  header.header.biSize = sizeof(header.header);
  header.header.biWidth = info.bmWidth;
  header.header.biHeight = -info.bmHeight;
  header.header.biPlanes = 1;
  header.header.biBitCount = 1;
  header.header.biCompression = BI_RGB;
  // DIB rows are padded to whole 32-bit units: a mask 2 pixels wide takes (2 + 31) / 32 * 4 = 4
  // bytes a row, one 33 pixels wide takes 8.
  const std::size_t stride = (static_cast<std::size_t>(info.bmWidth) + 31) / 32 * 4;
  std::vector<std::uint8_t> bits(stride * info.bmHeight);
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, mask, 0, static_cast<UINT>(info.bmHeight), bits.data(),
            reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  std::vector<std::uint8_t> firsts;
  for (std::size_t row = 0; row < static_cast<std::size_t>(info.bmHeight); ++row) {
    // The first byte covers the eight leftmost pixels, the leftmost in the highest bit. For the 2
    // by 2 icon that is the whole row, with the lower six bits as padding.
    firsts.push_back(bits[row * stride]);
  }
  return hex(firsts.data(), firsts.size());
}

// Measures the colour bitmap and consumes the icon: after a successful measurement the handle is
// destroyed, so callers pass a freshly made icon and must not use it again. A null handle is
// reported as "null", which is how a refused image shows up.
std::string icon_size(HICON icon) {
  if (icon == nullptr) return "null";
  ICONINFO parts{};
  if (!GetIconInfo(icon, &parts)) return "no-info";
  BITMAP shape{};
  GetObjectW(parts.hbmColor, sizeof(shape), &shape);
  // GetIconInfo hands out new copies of both bitmaps, which belong to the caller and are not freed
  // by DestroyIcon.
  DeleteObject(parts.hbmColor);
  DeleteObject(parts.hbmMask);
  DestroyIcon(icon);
  return std::to_string(shape.bmWidth) + "x" + std::to_string(shape.bmHeight);
}

void check_icons() {
  // Opaque red, half-transparent green, opaque blue with a little red, and a fully transparent
  // pixel whose colour is dropped.
  const std::vector<std::uint8_t> rgba = {
      255, 0, 0,   255, 0, 255, 0, 128,  // first row
      16,  0, 255, 255, 9, 9,   9, 0,    // second row
  };
  HICON icon = win::create_icon({rgba, 2, 2});
  if (icon == nullptr) {
    say("icon_2x2=null");
  } else {
    ICONINFO parts{};
    GetIconInfo(icon, &parts);
    BITMAP shape{};
    const std::vector<std::uint8_t> pixels = read_pixels(parts.hbmColor, &shape);
    // fIcon is 1 for an icon and 0 for a cursor; the two share one handle type, so the size and
    // pixels alone would not tell them apart.
    say("icon_2x2_is_icon=" + std::to_string(parts.fIcon));
    say("icon_2x2_size=" + std::to_string(shape.bmWidth) + "x" + std::to_string(shape.bmHeight));
    say("icon_2x2_bits=" + std::to_string(shape.bmBitsPixel));
    say("icon_2x2_bgra=" + hex(pixels.data(), pixels.size()));
    say("icon_2x2_mask_rows=" + mask_rows(parts.hbmMask));
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    DestroyIcon(icon);
  }
  struct Case {
    const char* name;
    std::size_t bytes;
    std::uint32_t width;
    std::uint32_t height;
  };
  // A 2 by 2 image needs exactly 16 bytes, so 15, 0 and 20 are one byte short, empty and four too
  // long. In huge_side the row length 0x40000000 * 4 is 2^32, which becomes 0 in 32-bit arithmetic
  // and could pass a careless size check.
  static constexpr Case cases[] = {
      {"zero_width", 16, 0, 2}, {"zero_height", 16, 2, 0}, {"short_span", 15, 2, 2},
      {"empty_span", 0, 2, 2},  {"long_span", 20, 2, 2},   {"huge_side", 16, 0x40000000, 1},
  };
  for (const Case& c : cases) {
    // The minimum keeps the span inside the 16 bytes of rgba. The 20-byte case takes its bytes
    // from the zero-filled vector below instead, which has to live as long as the view that points
    // into it.
    const std::span<const std::uint8_t> span(rgba.data(), std::min(c.bytes, rgba.size()));
    std::vector<std::uint8_t> longer(c.bytes);
    const ImageView view{c.bytes > rgba.size() ? std::span<const std::uint8_t>(longer) : span,
                         c.width, c.height};
    say(std::string("icon_") + c.name + "=" + icon_size(win::create_icon(view)));
  }
  const std::vector<std::uint8_t> big = solid(64, 32, 0, 0, 255, 255);
  // One source larger than the requested 16 and not square, one smaller: the printed sizes show
  // how each is fitted.
  say("fitted_big=" + icon_size(win::create_fitted_icon({big, 64, 32}, 16)));
  say("fitted_small=" + icon_size(win::create_fitted_icon({rgba, 2, 2}, 16)));
}

void check_menu_bitmaps() {
  // The small-icon width depends on the display's scaling, so it is printed next to the bitmap
  // sizes instead of being taken for 16.
  say("small_icon=" + std::to_string(GetSystemMetrics(SM_CXSMICON)));
  const std::vector<std::uint8_t> half_red = solid(4, 4, 255, 0, 0, 128);
  if (HBITMAP bitmap = win::create_menu_bitmap({half_red, 4, 4})) {
    BITMAP shape{};
    const std::vector<std::uint8_t> pixels = read_pixels(bitmap, &shape);
    say("menu_bitmap_size=" + std::to_string(shape.bmWidth) + "x" + std::to_string(shape.bmHeight));
    say("menu_bitmap_bits=" + std::to_string(shape.bmBitsPixel));
    // Premultiplied: red 255 at alpha 128 is stored as 128.
    say("menu_bitmap_pixel=" + hex(pixels.data() + pixels.size() / 2, 4));
    DeleteObject(bitmap);
  } else {
    say("menu_bitmap_size=null");
  }
  // Twice as wide as high: centred, with transparent rows above and below.
  const std::vector<std::uint8_t> wide = solid(8, 4, 0, 0, 255, 255);
  if (HBITMAP bitmap = win::create_menu_bitmap({wide, 8, 4})) {
    BITMAP shape{};
    const std::vector<std::uint8_t> pixels = read_pixels(bitmap, &shape);
    const std::size_t side = static_cast<std::size_t>(shape.bmWidth);
    say("menu_bitmap_wide_corner=" + hex(pixels.data(), 4));
    // The pixel at the centre: with a side of 16 the offset is (8 * 16 + 8) * 4 = 544. Together
    // with the corner pixel it shows that the image lies in the middle and the margin is left
    // clear.
    say("menu_bitmap_wide_centre=" + hex(pixels.data() + (side / 2 * side + side / 2) * 4, 4));
    DeleteObject(bitmap);
  }
  // Ten bytes where a 2 by 2 image needs sixteen; a null bitmap is printed as the refusal.
  const std::vector<std::uint8_t> few(10);
  HBITMAP refused = win::create_menu_bitmap({few, 2, 2});
  say(std::string("menu_bitmap_short=") + (refused == nullptr ? "null" : "bitmap"));
  if (refused != nullptr) DeleteObject(refused);
}

// Static because a menu description only holds a view of these pixels: full_menu returns its
// description by value, and a local vector would be gone before the menu was built.
std::vector<std::uint8_t>& menu_icon_pixels() {
  static std::vector<std::uint8_t> pixels = solid(16, 16, 0, 160, 0, 255);
  return pixels;
}

MenuItem item(MenuItemKind kind, std::string id, std::string text) {
  MenuItem made;
  made.kind = kind;
  made.id = std::move(id);
  made.text = std::move(text);
  return made;
}

// Every kind of item: the tray mode shows it, the unit mode reads it back.
MenuDescription full_menu() {
  // The order matters to check_menus, which reads the icon's bitmap from position 0 ("show") and
  // the submenu from position 4 ("more"). The separator counts as a position too.
  MenuDescription menu;
  MenuItem show = item(MenuItemKind::Normal, "show", "&Show probe");
  show.icon = ImageView{menu_icon_pixels(), 16, 16};
  menu.items.push_back(show);
  MenuItem check = item(MenuItemKind::Check, "check", "&Check");
  check.checked = true;
  check.accelerator = "CmdOrCtrl+Shift+k";
  menu.items.push_back(check);
  menu.items.push_back(item(MenuItemKind::Separator, "", ""));
  MenuItem disabled = item(MenuItemKind::Normal, "disabled", "&Disabled");
  disabled.enabled = false;
  menu.items.push_back(disabled);
  MenuItem more = item(MenuItemKind::Submenu, "more", "&More");
  MenuItem nested = item(MenuItemKind::Normal, "nested", "&Nested");
  nested.accelerator = "Alt+F4";
  // The children have to be in place before "more" is pushed into the menu, because push_back
  // stores a copy and later changes to this variable would not reach it.
  more.children.push_back(nested);
  MenuItem copy = item(MenuItemKind::Normal, "copy", "Co&py");
  copy.role = MenuRole::Copy;
  more.children.push_back(copy);
  menu.items.push_back(more);
  menu.items.push_back(item(MenuItemKind::Normal, "quit", "&Quit"));
  return menu;
}

std::string describe_item(HMENU menu, UINT position) {
  wchar_t text[128] = {};
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  // MIIM_FTYPE with MIIM_STRING and MIIM_BITMAP replaces the older MIIM_TYPE, which cannot be
  // combined with them and would not report an item's text and bitmap side by side.
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_BITMAP | MIIM_STRING;
  info.dwTypeData = text;
  info.cch = 127;
  // TRUE makes the number a position rather than a command id, so separators and submenus can be
  // read as well.
  if (!GetMenuItemInfoW(menu, position, TRUE, &info)) return "unreadable";
  std::string out = (info.fType & MFT_SEPARATOR) != 0 ? "separator" : "string";
  if (info.hSubMenu != nullptr)
    out += " submenu=" + std::to_string(GetMenuItemCount(info.hSubMenu));
  // The id of an item that opens a submenu is no command a pick would report, so it is left out,
  // as is an id of zero.
  if (info.wID != 0 && info.hSubMenu == nullptr) out += " id=" + std::to_string(info.wID);
  out += (info.fState & MFS_GRAYED) != 0 ? " grayed" : " enabled";
  if ((info.fState & MFS_CHECKED) != 0) out += " checked";
  if (info.hbmpItem != nullptr) out += " bitmap";
  if ((info.fType & MFT_SEPARATOR) == 0) out += " text=" + win::narrow(text);
  return out;
}

// Goes down into submenus and extends the key at each level: "popup.4.1" is the second item of the
// submenu at position 4 of the popup menu. If the count fails it is -1, which is printed, and the
// loop does not run.
void describe_menu(HMENU menu, const std::string& prefix) {
  const int count = GetMenuItemCount(menu);
  say(prefix + ".count=" + std::to_string(count));
  for (int i = 0; i < count; ++i) {
    const std::string key = prefix + "." + std::to_string(i);
    say(key + "=" + describe_item(menu, static_cast<UINT>(i)));
    if (HMENU submenu = GetSubMenu(menu, i)) describe_menu(submenu, key);
  }
}

const char* role_name(MenuRole role) {
  // There is no default case, so a compiler that checks switches over enumerations can point out a
  // role missing here. The return below covers values outside the enumeration.
  switch (role) {
    case MenuRole::None: return "None";
    case MenuRole::Copy: return "Copy";
    case MenuRole::Cut: return "Cut";
    case MenuRole::Paste: return "Paste";
    case MenuRole::SelectAll: return "SelectAll";
    case MenuRole::Undo: return "Undo";
    case MenuRole::Redo: return "Redo";
  }
  return "?";
}

void check_menus() {
  // Builds the same description as a popup and as a menu bar. Both are described, but the command
  // lookup and the check of what is destroyed run for the popup only.
  for (const bool popup : {true, false}) {
    auto built = win::NativeMenu::build(full_menu(), popup);
    const std::string name = popup ? "popup" : "bar";
    if (!built) {
      say(name + "=error " + built.error().message);
      continue;
    }
    const win::NativeMenu& menu = **built;
    describe_menu(menu.handle(), name);
    if (!popup) continue;
    // Asks for ids below and above 1000 as well, so the "none" answers show where the range of
    // commands begins and ends.
    for (UINT id : {0u, 999u, 1000u, 1001u, 1002u, 1003u, 1004u, 1005u, 1006u}) {
      const win::NativeMenu::Command* command = menu.command(id);
      say("command." + std::to_string(id) + "=" +
          (command == nullptr ? std::string("none")
                              : command->item_id + " role=" + role_name(command->role)));
    }
    // What the menu made must go with it: the menu, its submenus and the item bitmaps.
    const HMENU handle = menu.handle();
    const HMENU submenu = GetSubMenu(handle, 4);
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_BITMAP;
    GetMenuItemInfoW(handle, 0, TRUE, &info);
    const HBITMAP bitmap = info.hbmpItem;
    built->reset();
    say("destroyed_menu_is_menu=" + std::to_string(IsMenu(handle)));
    say("destroyed_submenu_is_menu=" + std::to_string(IsMenu(submenu)));
    // GetObjectType answers 0 for a handle that no longer names a GDI object, as IsMenu does for a
    // menu that is gone, so three zeros mean that everything was released.
    say("destroyed_bitmap_type=" + std::to_string(GetObjectType(bitmap)));
  }
  auto empty = win::NativeMenu::build(MenuDescription{}, true);
  say("empty_menu=" + (empty ? std::to_string(GetMenuItemCount((*empty)->handle()))
                             : "error " + empty.error().message));
}

// Returns 0 whatever the checks found: they only print what they saw, and the verdict is left to
// whoever reads the lines.
int run_unit() {
  check_icons();
  check_menu_bitmaps();
  check_menus();
  return 0;
}

int run_accelerators(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) say("accelerator=" + win::accelerator_text(text));
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The tray mode

constexpr UINT kCommandMessage = WM_APP + 7;

// What the tray mode's commands and callbacks share. It lives on run_tray's stack and is used on
// the main thread; the thread reading standard input gets a copy of the control handle and touches
// nothing else in here.
struct Probe {
  HWND control = nullptr;
  std::unique_ptr<TrayIcon> tray;
  bool destroy_on_pick = false;  // the menu handler destroys the tray icon
  bool area_absent = false;      // the notification area is not there (yet)
  int focus_returns = 0;         // NIM_SETFOCUS calls
};
// Global because the window procedure and probe_notify have signatures fixed by Windows, with no
// place for a pointer of our own. run_tray sets it before it creates the tray icon, as
// probe_notify reads it without a null check.
Probe* probe = nullptr;

// The shell's notification area as the tray icon sees it: refusing everything, as at logon
// before Explorer has made one, while the probe says it is absent.
BOOL WINAPI probe_notify(DWORD action, PNOTIFYICONDATAW data) {
  // Tested before the counter, so a focus return refused while the area is absent does not count.
  if (probe->area_absent) return FALSE;
  if (action == NIM_SETFOCUS) ++probe->focus_returns;
  return Shell_NotifyIconW(action, data);
}

std::string kind_name(TrayEvent::Kind kind) {
  switch (kind) {
    case TrayEvent::Kind::Click: return "Click";
    case TrayEvent::Kind::DoubleClick: return "DoubleClick";
    case TrayEvent::Kind::Enter: return "Enter";
    case TrayEvent::Kind::Move: return "Move";
    case TrayEvent::Kind::Leave: return "Leave";
  }
  return "?";
}

void print_event(const TrayEvent& event) {
  // Indexed by the numeric value of the event's button, so the names have to follow the order of
  // that enumeration, and a button added there needs one here.
  static constexpr const char* buttons[] = {"Left", "Right", "Middle"};
  const auto& rect = event.icon_rect;
  std::string inside = "unknown";
  // An icon rectangle without width means its place is not known, and "unknown" keeps that apart
  // from a pointer that is really outside.
  if (rect.size.width > 0) {
    // The right and bottom edges are outside: an icon at x 100 with width 16 holds the pointer
    // from 100 to 115, not at 116.
    const bool in = event.pointer.x >= rect.position.x && event.pointer.y >= rect.position.y &&
                    event.pointer.x < rect.position.x + static_cast<int>(rect.size.width) &&
                    event.pointer.y < rect.position.y + static_cast<int>(rect.size.height);
    inside = in ? "1" : "0";
  }
  say("event=" + kind_name(event.kind) + " button=" + buttons[static_cast<int>(event.button)] +
      " state=" + (event.state == keymoor::platform::ButtonState::Down ? "Down" : "Up") +
      " id=" + event.id + " pointer=" + std::to_string(event.pointer.x) + "," +
      std::to_string(event.pointer.y) + " rect=" + std::to_string(rect.position.x) + "," +
      std::to_string(rect.position.y) + "," + std::to_string(rect.size.width) + "," +
      std::to_string(rect.size.height) + " pointer_in_rect=" + inside);
}

// The magenta icon the test looks for on the screen.
std::vector<std::uint8_t>& tray_pixels() {
  // Static for the same reason as the menu's icon pixels: the image views handed to the tray icon
  // refer to this memory.
  static std::vector<std::uint8_t> pixels = solid(32, 32, 255, 0, 255, 255);
  return pixels;
}

// Looked up at each use, because destroying and creating the tray icon changes the window. The
// result is null when no window of that class exists.
HWND callback_window() { return FindWindowW(win::kTrayWindowClass, nullptr); }

// Whether the notification area holds an icon for this window: only then does it accept a
// change to it.
bool present(HWND window) {
  // uFlags stays zero, so an accepted NIM_MODIFY changes nothing about the icon.
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uID = win::kTrayIconId;
  // Calls the system directly and not through probe_notify, so the answer is the real area's even
  // while the probe plays an absent one.
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

std::string status_text(const keymoor::Status& status) {
  return status ? "ok" : "error " + status.error().message;
}

bool create_tray(bool with_icon);

// Runs on the main thread, called from control_proc, and so also from inside the message loop of
// an open menu. Whatever happens in between, "done=<command>" is the last line printed, which
// tells the reader that the answer is complete.
void run_command(const std::string& line) {
  const std::size_t space = line.find(' ');
  const std::string name = line.substr(0, space);
  // Only the first space separates, so a tooltip text keeps its own spaces: "tooltip two words"
  // gives the argument "two words".
  const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
  TrayIcon* tray = probe->tray.get();
  if (name == "quit") {
    PostQuitMessage(0);
  } else if (name == "create") {
    if (create_tray(argument != "noicon")) {
      say("present=" + std::to_string(present(callback_window())));
    }
  } else if (name == "destroy_on_pick") {
    // Stays set until create_tray succeeds again and clears it.
    probe->destroy_on_pick = true;
  } else if (name == "menu_open") {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    // The question can be asked while a menu is open because the menu's own loop dispatches window
    // messages, this command among them; the thread's flags then include GUI_INMENUMODE.
    GetGUIThreadInfo(GetCurrentThreadId(), &info);
    say(std::string("menu_open=") + ((info.flags & GUI_INMENUMODE) != 0 ? "1" : "0"));
  } else if (name == "repaint") {
    // Wine's tray window paints a new image over the old one without erasing it first.
    HWND shown = FindWindowW(nullptr, L"Wine System Tray");
    // RedrawWindow takes a null window as the desktop, which is what it gets where no window has
    // that title.
    say("repaint=" +
        std::to_string(RedrawWindow(shown, nullptr, nullptr,
                                    RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW)));
  } else if (name == "present") {
    say("present=" + std::to_string(present(callback_window())));
  } else if (name == "absent") {
    // Affects later calls only: an icon that is already in the area stays there.
    probe->area_absent = argument == "1";
  } else if (name == "keyboard_menu") {
    // What the shell sends for the menu key or Shift+F10 on the focused icon.
    int x = 0;
    int y = 0;
    std::sscanf(argument.c_str(), "%d %d", &x, &y);
    // Posted, not sent, so that this command prints its "done" line without waiting for the
    // handler. The anchor travels as two 16-bit halves: -5 becomes 0xFFFB and has to be read back
    // as a signed value. The lower half of the last parameter is the event, the upper half the
    // icon's id.
    PostMessageW(callback_window(), win::kTrayCallbackMessage,
                 MAKEWPARAM(static_cast<WORD>(x), static_cast<WORD>(y)),
                 MAKELPARAM(WM_CONTEXTMENU, win::kTrayIconId));
  } else if (name == "menu_rect") {
    RECT rect{};
    // "#32768" is the system's window class for menus. With no menu open the rectangle stays all
    // zero.
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (menu != nullptr) GetWindowRect(menu, &rect);
    say("menu_rect=" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
        std::to_string(rect.right) + "," + std::to_string(rect.bottom));
  } else if (name == "focus_returns") {
    say("focus_returns=" + std::to_string(probe->focus_returns));
  } else if (tray == nullptr) {
    // The order of the branches matters: the commands above work without a tray icon, while those
    // below need one and most use the pointer directly. A new command belongs on the side that
    // fits it.
    say("error=no tray");
  } else if (name == "left_menu") {
    say("left_menu=" + status_text(tray->set_menu_on_left_click(argument == "1")));
  } else if (name == "menu") {
    say("menu=" + status_text(tray->set_menu(argument == "full" ? std::optional(full_menu())
                                                                : std::nullopt)));
  } else if (name == "visible") {
    say("visible=" + status_text(tray->set_visible(argument == "1")));
    // Printed after the status so that a reported success can be compared with what the
    // notification area really holds.
    say("present=" + std::to_string(present(callback_window())));
  } else if (name == "tooltip") {
    say("tooltip=" + status_text(tray->set_tooltip(argument)));
  } else if (name == "icon") {
    // Static so that the view given to set_icon still points to live pixels once this command has
    // returned.
    static const std::vector<std::uint8_t> green = solid(8, 8, 0, 255, 0, 255);
    std::optional<ImageView> image;
    if (argument == "magenta") image = ImageView{tray_pixels(), 32, 32};
    if (argument == "green") image = ImageView{green, 8, 8};
    say("icon=" + status_text(tray->set_icon(image)));
  } else if (name == "taskbar_created") {
    // What Explorer's restart does to the icon, then the broadcast that follows it.
    HWND window = callback_window();
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = win::kTrayIconId;
    // Deletes the icon straight through the system, without the tray object taking part, so the
    // object learns of the loss only from the broadcast below.
    say("lost=" + std::to_string(Shell_NotifyIconW(NIM_DELETE, &data)));
    say("present_before=" + std::to_string(present(window)));
    // Sent, not posted: the window has handled the message before the next line asks for the icon.
    // Registering the same text gives the same message number in every program, so this is the
    // number the shell uses.
    SendMessageW(window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    say("present_after=" + std::to_string(present(window)));
  } else if (name == "destroy") {
    // The handle is kept from before the reset, since the lookup cannot find a destroyed window.
    // The lines after it ask about this old handle; `tray` is dangling by then.
    HWND window = callback_window();
    say("window_before=" + std::to_string(IsWindow(window)));
    probe->tray.reset();
    say("window_after=" + std::to_string(IsWindow(window)));
    say("present_after=" + std::to_string(present(window)));
  } else {
    say("error=unknown command " + name);
  }
  say("done=" + name);
}

bool create_tray(bool with_icon) {
  TrayDescription description;
  description.id = "probe-tray";
  if (with_icon) description.icon = ImageView{tray_pixels(), 32, 32};
  description.tooltip = "Keymoor probe";
  description.title = "ignored on Windows";
  description.menu = full_menu();
  description.on_menu = [](std::string_view id) {
    // Printed before the tray icon may be destroyed, because the id is only a view and its text
    // may go with the icon.
    say("picked=" + std::string(id));
    if (probe->destroy_on_pick) {
      // Destroys the tray icon while its own handler is still running. What follows uses only the
      // global functions and no captures, so it does not depend on the object that has just gone.
      probe->tray.reset();
      say("destroyed_in_handler=1");
    }
  };
  description.on_event = print_event;
  // probe_notify takes the place of Shell_NotifyIconW here, which is what gives "absent" its
  // effect and lets focus returns be counted.
  auto created = win::NotifyIcon::create(std::move(description), &probe_notify);
  if (!created) {
    say("created=error " + created.error().message);
    return false;
  }
  // When an icon already exists, it is destroyed only now, after the new one has been made; a
  // failed creation above leaves it in place.
  probe->tray = std::move(*created);
  probe->destroy_on_pick = false;
  say("created=ok");
  return true;
}

LRESULT CALLBACK control_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kCommandMessage) {
    // Takes over the string that read_commands allocated, so it is freed once the command has run.
    std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lparam));
    run_command(*line);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Standard input, line by line, handed to the main thread. A window rather than the thread's
// queue receives them, because modal loops (an open menu) drop thread messages.
void read_commands(HWND control) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // Keeps an unfinished line between reads: "pres" followed by "ent\n" becomes one command. Text
  // without a line end when the input closes is dropped.
  std::string pending;
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(input, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    pending.append(buffer, got);
    // One read can bring several lines, so each complete one is taken off the front before more is
    // read.
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending.erase(0, end + 1);
      // Ownership of the new string travels with the message to control_proc; this thread must not
      // touch it afterwards.
      PostMessageW(control, kCommandMessage, 0, reinterpret_cast<LPARAM>(new std::string(line)));
    }
  }
  // The end of the input counts as "quit", so the probe does not stay behind when the script that
  // feeds it is gone.
  PostMessageW(control, kCommandMessage, 0, reinterpret_cast<LPARAM>(new std::string("quit")));
}

int run_tray() {
  Probe state;
  probe = &state;
  WNDCLASSEXW control_class{};
  control_class.cbSize = sizeof(control_class);
  control_class.lpfnWndProc = control_proc;
  control_class.hInstance = GetModuleHandleW(nullptr);
  control_class.lpszClassName = L"KeymoorTrayProbeControl";
  RegisterClassExW(&control_class);
  // A message-only window: it is never shown and receives no broadcasts, just what is posted to
  // its handle.
  state.control = CreateWindowExW(0, control_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, control_class.hInstance, nullptr);

  if (!create_tray(true)) return 1;
  say("tray_id=" + state.tray->id());
  say("title=" + status_text(state.tray->set_title("still ignored")));
  say("present=" + std::to_string(present(callback_window())));

  // Started after the lines about the first icon, so no command's answer can mix with them.
  // Detached because the thread may sit in ReadFile when "quit" arrives, and joining it would then
  // wait for more input; it ends with the process.
  std::thread(read_commands, state.control).detach();
  say("ready=1");
  MSG message;
  // GetMessageW gives 0 for the quit message and -1 for an error, and the comparison ends the loop
  // on both.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // Removes the icon before "exit=0" is printed and while `probe` still points to live state.
  // After a "destroy" there is nothing left and this does nothing.
  state.tray.reset();
  say("exit=0");
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Lines end in "\n" alone, as the shell script reading them expects.
  _setmode(_fileno(stdout), _O_BINARY);
  int count = 0;
  // Parses the whole command line itself, because the string passed to wWinMain is a single piece
  // without the program's name. Entry 0 is that name, so the loop starts at 1.
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(win::narrow(arguments[i]));
  // The array and its strings are one block, so a single call frees them, after the loop has
  // copied each argument as UTF-8.
  LocalFree(arguments);
  if (args.empty()) {
    say("usage=tray_probe.exe unit | accelerator TEXT... | tray");
    return 2;
  }
  if (args[0] == "unit") return run_unit();
  if (args[0] == "accelerator") return run_accelerators({args.begin() + 1, args.end()});
  if (args[0] == "tray") return run_tray();
  say("usage=unknown mode " + args[0]);
  return 2;
}
