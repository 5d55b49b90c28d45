#include "platform/windows/system/monitors.h"

#include <algorithm>

#include "platform/windows/system/os_error.h"
#include "platform/windows/system/text.h"
#include "platform/windows/window/dpi.h"

namespace keymoor::platform::windows {
namespace {

PhysicalRect physical_rect(const RECT& rect) {
  return {{rect.left, rect.top},
          {static_cast<std::uint32_t>(std::max<LONG>(0, rect.right - rect.left)),
           static_cast<std::uint32_t>(std::max<LONG>(0, rect.bottom - rect.top))}};
}

struct Described {
  MONITORINFOEXW info{};
  Monitor monitor;
};

std::optional<Described> describe(HMONITOR handle) {
  Described described;
  described.info.cbSize = sizeof(described.info);
  if (!GetMonitorInfoW(handle, &described.info)) return std::nullopt;
  const MONITORINFOEXW& info = described.info;
  described.monitor.name =
      narrow(std::wstring_view(info.szDevice, wcsnlen(info.szDevice, CCHDEVICENAME)));
  described.monitor.bounds = physical_rect(info.rcMonitor);
  described.monitor.work_area = physical_rect(info.rcWork);
  described.monitor.scale_factor = scale_for_dpi(monitor_dpi(handle));
  return described;
}

BOOL CALLBACK collect(HMONITOR handle, HDC, RECT*, LPARAM data) {
  auto& found = *reinterpret_cast<std::vector<Described>*>(data);
  if (auto described = describe(handle)) found.push_back(std::move(*described));
  return TRUE;
}

Result<std::vector<Described>> enumerate() {
  std::vector<Described> found;
  if (!EnumDisplayMonitors(nullptr, nullptr, &collect, reinterpret_cast<LPARAM>(&found))) {
    return std::unexpected(last_os_error());
  }
  return found;
}

}  // namespace

Result<std::vector<Monitor>> list_monitors() {
  auto found = enumerate();
  if (!found) return std::unexpected(found.error());
  std::vector<Monitor> monitors;
  monitors.reserve(found->size());
  for (Described& described : *found) monitors.push_back(std::move(described.monitor));
  return monitors;
}

Result<std::optional<Monitor>> primary_monitor() {
  auto found = enumerate();
  if (!found) return std::unexpected(found.error());
  for (Described& described : *found) {
    if ((described.info.dwFlags & MONITORINFOF_PRIMARY) != 0) {
      return std::optional<Monitor>(std::move(described.monitor));
    }
  }
  return std::optional<Monitor>();
}

std::optional<Monitor> describe_monitor(HMONITOR monitor) {
  auto described = describe(monitor);
  if (!described) return std::nullopt;
  return std::move(described->monitor);
}

Result<CursorPosition> cursor_position() {
  POINT point{};
  if (!GetCursorPos(&point)) return std::unexpected(last_os_error());
  return CursorPosition{static_cast<double>(point.x), static_cast<double>(point.y)};
}

}  // namespace keymoor::platform::windows
