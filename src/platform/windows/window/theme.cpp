#include "platform/windows/window/theme.h"

#include <windows.h>

namespace keymoor::platform::windows {

Theme app_theme() {
  DWORD light = 1;
  DWORD size = sizeof(light);
  const LSTATUS read = RegGetValueW(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  return read == ERROR_SUCCESS && light == 0 ? Theme::Dark : Theme::Light;
}

}  // namespace keymoor::platform::windows
