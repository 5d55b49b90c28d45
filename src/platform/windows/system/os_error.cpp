#include "platform/windows/system/os_error.h"

#include <windows.h>

#include <string>

#include "platform/windows/system/text.h"

namespace keymoor::platform::windows {

Error os_error(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (length > 0 && buffer != nullptr) {
    message = narrow(std::wstring_view(buffer, length));
    // The system's texts end with a line break (and sometimes a space).
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ')) {
      message.pop_back();
    }
  }
  if (buffer != nullptr) LocalFree(buffer);
  if (message.empty()) message = "Unknown error";
  return Error{message + " (os error " + std::to_string(code) + ")"};
}

Error last_os_error() { return os_error(GetLastError()); }

Error hresult_error(std::int32_t hresult) {
  const auto bits = static_cast<std::uint32_t>(hresult);
  if (HRESULT_FACILITY(hresult) == FACILITY_WIN32) return os_error(HRESULT_CODE(hresult));
  return os_error(bits);
}

}  // namespace keymoor::platform::windows
