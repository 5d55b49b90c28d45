#include "platform/windows/window/window_frame.h"

#include "platform/windows/system/os_error.h"
#include "platform/windows/system/system_function.h"

namespace keymoor::platform::windows {
namespace {

using AdjustWindowRectExForDpiFunction = BOOL WINAPI(RECT* rect, DWORD style, BOOL menu,
                                                     DWORD extended_style, UINT dpi);

}  // namespace

Result<FrameInsets> frame_insets(DWORD style, UINT dpi) {
  static auto* adjust_for_dpi =
      system_function<AdjustWindowRectExForDpiFunction>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT rect{};
  // Before Windows 10 1607 frames have one size for every DPI: the system's.
  const BOOL adjusted = adjust_for_dpi != nullptr ? adjust_for_dpi(&rect, style, FALSE, 0, dpi)
                                                  : AdjustWindowRectEx(&rect, style, FALSE, 0);
  if (!adjusted) return std::unexpected(last_os_error());
  return FrameInsets{-rect.left, -rect.top, rect.right, rect.bottom};
}

}  // namespace keymoor::platform::windows
