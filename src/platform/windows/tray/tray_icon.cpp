#include "platform/windows/tray/tray_icon.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <utility>

#include "platform/windows/icons/icon.h"
#include "platform/windows/system/os_error.h"
#include "platform/windows/system/text.h"
#include "platform/windows/tray/notify_icon.h"

namespace keymoor::platform::windows {
namespace {

// The notification area shows icons at the small-icon size.
std::uint32_t tray_icon_side() {
  return static_cast<std::uint32_t>(std::max(GetSystemMetrics(SM_CXSMICON), 1));
}

HICON tray_icon_from(const ImageView& image) { return create_fitted_icon(image, tray_icon_side()); }

// szTip holds 127 UTF-16 units and the terminator. A cut never separates a surrogate pair.
std::wstring tooltip_text(std::optional<std::string_view> tooltip) {
  if (!tooltip) return {};
  std::wstring text = widen(*tooltip);
  constexpr std::size_t capacity = std::size(NOTIFYICONDATAW{}.szTip) - 1;
  if (text.size() > capacity) {
    text.resize(capacity);
    if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  }
  return text;
}

Error notify_error(const char* refusal) {
  const DWORD code = GetLastError();
  if (code != ERROR_SUCCESS) return os_error(code);
  return Error{refusal};
}

}  // namespace

Result<std::unique_ptr<TrayIcon>> create_tray_icon(TrayDescription description) {
  Result<std::unique_ptr<NotifyIcon>> created = NotifyIcon::create(std::move(description));
  if (!created) return std::unexpected(created.error());
  return std::unique_ptr<TrayIcon>(std::move(*created));
}

NotifyIcon::NotifyIcon(TrayDescription description, NotifyFunction shell)
    : description_(std::move(description)), notify_(shell) {}

Result<std::unique_ptr<NotifyIcon>> NotifyIcon::create(TrayDescription description,
                                                       NotifyFunction shell) {
  std::unique_ptr<NotifyIcon> tray(new NotifyIcon(std::move(description), shell));
  TrayDescription& kept = tray->description_;
  // An image that cannot become an icon leaves an empty place in the notification area.
  if (kept.icon) tray->icon_ = tray_icon_from(*kept.icon);
  kept.icon.reset();
  tray->tooltip_ = tooltip_text(kept.tooltip);
  if (kept.menu) {
    Result<std::unique_ptr<NativeMenu>> menu = NativeMenu::build(*kept.menu, true);
    if (!menu) return std::unexpected(menu.error());
    tray->menu_ = std::move(*menu);
    kept.menu.reset();
  }
  if (Status made = tray->create_window(); !made) return std::unexpected(made.error());
  // The refusal itself tells nothing more than that the icon is not there (yet).
  if (!tray->add()) tray->add_later(kFirstAddRetryMilliseconds);
  return tray;
}

NotifyIcon::~NotifyIcon() {
  // From a task run by the open menu's own loop: the menu must close before its owner goes.
  if (tracking_menu_) EndMenu();
  if (window_ != nullptr) {
    // First, because taking the icon away waits on Explorer, and the messages it sends
    // meanwhile (the pointer moving over the icon) must find no icon behind the window.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    KillTimer(window_, kLeaveTimer);
    KillTimer(window_, kAddTimer);
    (void)remove();  // nobody is left to hear a refusal
    DestroyWindow(window_);
  }
  if (icon_ != nullptr) DestroyIcon(icon_);
}

// Shell_NotifyIconW only answers yes or no; the error code is set on some failures (a shell
// that did not answer in time) and left alone on others.
BOOL NotifyIcon::notify(DWORD action, NOTIFYICONDATAW& data) const {
  SetLastError(ERROR_SUCCESS);
  return notify_(action, &data);
}

NOTIFYICONDATAW NotifyIcon::notify_data(UINT flags) const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window_;
  data.uID = kTrayIconId;
  data.uFlags = flags;
  data.uCallbackMessage = kTrayCallbackMessage;
  data.hIcon = icon_;
  std::wmemcpy(data.szTip, tooltip_.c_str(), tooltip_.size() + 1);
  return data;
}

Status NotifyIcon::add() {
  // With NOTIFYICON_VERSION_4 the standard tooltip shows only when NIF_SHOWTIP asks for it.
  UINT flags = NIF_MESSAGE | NIF_TIP | NIF_SHOWTIP;
  if (icon_ != nullptr) flags |= NIF_ICON;
  NOTIFYICONDATAW data = notify_data(flags);
  if (!notify(NIM_ADD, data)) {
    Error refused = notify_error("the notification area refused the icon");
    // A shell that answered too late, or one that kept its icons when it re-created the
    // task bar (as after a change of the display's scale), may hold the icon after all; it
    // then takes the icon's present state.
    if (!notify(NIM_MODIFY, data)) return std::unexpected(std::move(refused));
  }
  // Version 4: the event in LOWORD(lParam) and the icon's number in HIWORD, whatever the
  // event; keyboard use of the icon arrives as its own messages (see on_notify).
  data.uVersion = NOTIFYICON_VERSION_4;
  if (!notify(NIM_SETVERSION, data)) {
    Error refused = notify_error("the notification area refused the icon's version");
    NOTIFYICONDATAW identity = notify_data(0);
    notify(NIM_DELETE, identity);
    return std::unexpected(std::move(refused));
  }
  added_ = true;
  return {};
}

Status NotifyIcon::remove() {
  if (!added_) return {};
  NOTIFYICONDATAW data = notify_data(0);
  if (!notify(NIM_DELETE, data)) {
    return std::unexpected(notify_error("the notification area refused to remove the icon"));
  }
  added_ = false;
  return {};
}

Status NotifyIcon::modify(UINT flags) {
  if (!added_) return {};  // shown by the next add
  NOTIFYICONDATAW data = notify_data(flags);
  if (!notify(NIM_MODIFY, data)) {
    return std::unexpected(notify_error("the notification area refused the change"));
  }
  return {};
}

void NotifyIcon::add_later(UINT delay_milliseconds) {
  add_retry_milliseconds_ = delay_milliseconds;
  SetTimer(window_, kAddTimer, delay_milliseconds, nullptr);
}

void NotifyIcon::on_add_timer() {
  KillTimer(window_, kAddTimer);
  const UINT waited = std::exchange(add_retry_milliseconds_, 0);
  if (!visible_ || added_ || add()) return;
  // After the last timed attempt only the notification area's announcement brings the icon.
  if (waited < kLastAddRetryMilliseconds) add_later(waited * 2);
}

void NotifyIcon::on_taskbar_created() {
  // The notification area was made anew (Explorer started again, or for the first time since
  // logon) and knows no icons.
  if (!visible_) return;
  added_ = false;
  KillTimer(window_, kAddTimer);
  add_retry_milliseconds_ = 0;
  // Nobody waits on this message to hear of a failure: the icon comes on a timed attempt, the
  // next TaskbarCreated or when it is shown again.
  if (!add()) add_later(kFirstAddRetryMilliseconds);
}

Status NotifyIcon::set_icon(std::optional<ImageView> image) {
  HICON icon = nullptr;
  if (image) {
    icon = tray_icon_from(*image);
    if (icon == nullptr) return fail("the pixels do not form an icon");
  }
  // NIF_ICON with no icon empties the icon's place and keeps it, clicks and all.
  HICON previous = std::exchange(icon_, icon);
  if (Status shown = modify(NIF_ICON); !shown) {
    icon_ = previous;
    if (icon != nullptr) DestroyIcon(icon);
    return shown;
  }
  if (previous != nullptr) DestroyIcon(previous);
  return {};
}

Status NotifyIcon::set_tooltip(std::optional<std::string_view> tooltip) {
  std::wstring previous = std::exchange(tooltip_, tooltip_text(tooltip));
  if (Status shown = modify(NIF_TIP | NIF_SHOWTIP); !shown) {
    tooltip_ = std::move(previous);
    return shown;
  }
  return {};
}

Status NotifyIcon::set_title(std::optional<std::string_view> title) {
  description_.title = title ? std::optional<std::string>(*title) : std::nullopt;
  return {};
}

Status NotifyIcon::set_menu(std::optional<MenuDescription> menu) {
  if (!menu) {
    menu_.reset();
    return {};
  }
  Result<std::unique_ptr<NativeMenu>> built = NativeMenu::build(*menu, true);
  if (!built) return std::unexpected(built.error());
  menu_ = std::move(*built);
  return {};
}

Status NotifyIcon::set_visible(bool visible) {
  if (visible == visible_) return {};
  if (Status changed = visible ? add() : remove(); !changed) return changed;
  visible_ = visible;
  if (!visible) {
    // A hidden icon has no pointer over it, and may come back somewhere else.
    KillTimer(window_, kLeaveTimer);
    KillTimer(window_, kAddTimer);
    add_retry_milliseconds_ = 0;
    pointer_inside_ = false;
  }
  return {};
}

Status NotifyIcon::set_menu_on_left_click(bool on_left) {
  description_.menu_on_left_click = on_left;
  return {};
}

}  // namespace keymoor::platform::windows
