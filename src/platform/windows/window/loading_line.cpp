#include "platform/windows/window/loading_line.h"

#include <algorithm>
#include <cmath>

#include "platform/windows/system/os_error.h"
#include "platform/windows/window/dpi.h"

namespace keymoor::platform::windows {
namespace {

constexpr COLORREF kTrack = RGB(0xD5, 0xE4, 0xDA);
constexpr COLORREF kSegment = RGB(0x1F, 0x52, 0x39);
constexpr int kHeight = 3;       // at 96 DPI
constexpr int kSweepSteps = 50;  // from left edge to right edge, the segment a fifth wide

void fill(HDC dc, const RECT& area, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

}  // namespace

Result<std::unique_ptr<LoadingLine>> LoadingLine::create(HWND parent) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW line_class{};
  line_class.cbSize = sizeof(line_class);
  line_class.lpfnWndProc = &LoadingLine::procedure;
  line_class.hInstance = instance;
  line_class.lpszClassName = kLoadingLineClass;
  if (RegisterClassExW(&line_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return std::unexpected(last_os_error());
  }
  // Hidden, and never the input's: clicks on it go to the window below.
  HWND line = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TRANSPARENT, kLoadingLineClass, L"",
                              WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr, instance,
                              nullptr);
  if (line == nullptr) return std::unexpected(last_os_error());
  std::unique_ptr<LoadingLine> made(new LoadingLine(parent, line));
  SetWindowLongPtrW(line, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made.get()));
  return made;
}

LoadingLine::~LoadingLine() {
  SetWindowLongPtrW(line_, GWLP_USERDATA, 0);
  DestroyWindow(line_);  // its timers go with it
}

void LoadingLine::loading(bool loading) {
  loading_ = loading;
  KillTimer(line_, kSweepTimer);
  if (loading) {
    SetTimer(line_, kDelayTimer, kDelayMilliseconds, nullptr);
  } else {
    KillTimer(line_, kDelayTimer);
    ShowWindow(line_, SW_HIDE);
  }
}

void LoadingLine::fit() {
  RECT client{};
  GetClientRect(parent_, &client);
  const int height = std::max(1, static_cast<int>(std::lround(
                                     kHeight * scale_for_dpi(window_dpi(parent_)))));
  // On top of the web view's own child window, which may have been made after this one.
  SetWindowPos(line_, HWND_TOP, 0, 0, client.right - client.left, height, SWP_NOACTIVATE);
}

void LoadingLine::show() {
  sweep_ = 0;
  fit();
  ShowWindow(line_, SW_SHOWNOACTIVATE);
  SetTimer(line_, kSweepTimer, kSweepMilliseconds, nullptr);
}

void LoadingLine::paint() {
  PAINTSTRUCT paint_info{};
  HDC dc = BeginPaint(line_, &paint_info);
  RECT area{};
  GetClientRect(line_, &area);
  fill(dc, area, kTrack);
  const int width = area.right - area.left;
  const int segment = std::max(1, width / 5);
  // The segment comes in at the left and leaves at the right, then starts again.
  const int left = (width + segment) * sweep_ / kSweepSteps - segment;
  RECT moving{std::max(0, left), area.top, std::min(width, left + segment), area.bottom};
  if (moving.right > moving.left) fill(dc, moving, kSegment);
  EndPaint(line_, &paint_info);
}

LRESULT CALLBACK LoadingLine::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<LoadingLine*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr) {
    switch (message) {
      case WM_TIMER:
        if (wparam == kDelayTimer) {
          KillTimer(window, kDelayTimer);
          if (self->loading_) self->show();
        } else if (wparam == kSweepTimer) {
          self->sweep_ = (self->sweep_ + 1) % (kSweepSteps + 1);
          InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
      case WM_PAINT:
        self->paint();
        return 0;
      case WM_NCHITTEST:
        return HTTRANSPARENT;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace keymoor::platform::windows
