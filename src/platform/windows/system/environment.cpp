#include <windows.h>

#include <string>

#include "platform/windows/system/os_error.h"
#include "platform/windows/system/system.h"
#include "platform/windows/system/text.h"

namespace keymoor::platform::windows {

// Changes the process's environment block, which child processes and GetEnvironmentVariableW
// read; the C runtime's copy (getenv) was taken at start-up and keeps the old value.
Status set_environment(std::string_view name, std::string_view value) {
  if (name.empty()) return fail("invalid environment variable name: it is empty");
  // The block stores "name=value" entries, so "=" ends a name; a NUL would cut it short.
  if (name.find('=') != std::string_view::npos) {
    return fail("invalid environment variable name: it contains \"=\"");
  }
  if (name.find('\0') != std::string_view::npos) {
    return fail("invalid environment variable name: it contains a NUL character");
  }
  if (value.find('\0') != std::string_view::npos) {
    return fail("invalid environment variable value: it contains a NUL character");
  }
  if (!SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str())) {
    return std::unexpected(last_os_error());
  }
  return {};
}

}  // namespace keymoor::platform::windows
