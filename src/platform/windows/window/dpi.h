#pragma once

#include <windows.h>

namespace keymoor::platform::windows {

// The DPI at which Windows draws at 100 %: a scale factor is a DPI divided by this.
inline constexpr UINT kDefaultDpi = 96;

// Makes the process per-monitor DPI aware, once per process; later calls do nothing. Each way
// of asking is tried only where the system has it, and a refusal is ignored: the process then
// keeps whatever awareness it already has.
void set_process_dpi_awareness();

// The DPI that Windows uses for the window or the monitor now.
UINT window_dpi(HWND window);
UINT monitor_dpi(HMONITOR monitor);

inline double scale_for_dpi(UINT dpi) { return static_cast<double>(dpi) / kDefaultDpi; }

}  // namespace keymoor::platform::windows
