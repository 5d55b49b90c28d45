#pragma once

#include <windows.h>

#include <string>

#include "platform/windows/system/os_error.h"

namespace keymoor::platform::windows {

// Reads a text from a Win32 function of the GetCurrentDirectoryW kind: `read(buffer, capacity)`
// returns the length without the NUL when the text fitted, the capacity it needs (NUL included)
// when it did not, and 0 on failure with the reason in GetLastError(). The text can grow between
// two calls (another thread may change the current folder), hence the loop.
template <class Read>
Result<std::wstring> read_sized_text(Read read) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 8; ++attempt) {
    const DWORD length = read(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::unexpected(last_os_error());
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);
  }
  return std::unexpected(os_error(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace keymoor::platform::windows
