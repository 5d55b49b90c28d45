#include "platform/windows/window/dpi.h"

#include <mutex>

#include "platform/windows/system/system_function.h"

namespace keymoor::platform::windows {
namespace {

// Declared here by their documented shapes; the enumerations travel as int.
using SetProcessDpiAwarenessContextFunction = BOOL WINAPI(HANDLE context);
using SetProcessDpiAwarenessFunction = HRESULT WINAPI(int awareness);
using SetProcessDPIAwareFunction = BOOL WINAPI();
using GetDpiForWindowFunction = UINT WINAPI(HWND window);
using GetDpiForMonitorFunction = HRESULT WINAPI(HMONITOR monitor, int type, UINT* x, UINT* y);

// DPI_AWARENESS_CONTEXT values are small negative pseudo-handles.
HANDLE awareness_context(LONG_PTR value) { return reinterpret_cast<HANDLE>(value); }
constexpr LONG_PTR kPerMonitorAwareV2 = -4;
constexpr LONG_PTR kPerMonitorAware = -3;
constexpr int kProcessPerMonitorDpiAware = 2;
constexpr int kEffectiveDpi = 0;

void set_awareness_now() {
  // Windows 10 1703 and later; V2 also scales the caption and the menu bar with the monitor.
  if (auto* set_context = system_function<SetProcessDpiAwarenessContextFunction>(
          L"user32.dll", "SetProcessDpiAwarenessContext")) {
    if (set_context(awareness_context(kPerMonitorAwareV2))) return;
    // Wine 8 knows no V2 and also refuses the first version, because it starts every process
    // already per-monitor aware: both refusals leave the process as it should be there.
    set_context(awareness_context(kPerMonitorAware));
    return;
  }
  // Windows 8.1.
  if (auto* set_awareness = system_function<SetProcessDpiAwarenessFunction>(
          L"shcore.dll", "SetProcessDpiAwareness")) {
    set_awareness(kProcessPerMonitorDpiAware);
    return;
  }
  // Windows Vista to 8: aware of the system DPI only.
  if (auto* set_aware =
          system_function<SetProcessDPIAwareFunction>(L"user32.dll", "SetProcessDPIAware")) {
    set_aware();
  }
}

// The system DPI, which a process that is not per-monitor aware sees on every monitor.
UINT system_dpi() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return kDefaultDpi;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

}  // namespace

void set_process_dpi_awareness() {
  static std::once_flag once;
  std::call_once(once, set_awareness_now);
}

UINT window_dpi(HWND window) {
  static auto* get_for_window =
      system_function<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
  if (get_for_window != nullptr) {
    if (const UINT dpi = get_for_window(window); dpi != 0) return dpi;
  }
  return monitor_dpi(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

UINT monitor_dpi(HMONITOR monitor) {
  static auto* get_for_monitor =
      system_function<GetDpiForMonitorFunction>(L"shcore.dll", "GetDpiForMonitor");
  if (get_for_monitor != nullptr && monitor != nullptr) {
    UINT x = 0;
    UINT y = 0;
    if (SUCCEEDED(get_for_monitor(monitor, kEffectiveDpi, &x, &y)) && x != 0) return x;
  }
  return system_dpi();
}

}  // namespace keymoor::platform::windows
