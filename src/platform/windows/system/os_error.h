#pragma once

#include <cstdint>

#include "support/error.h"

namespace keymoor::platform::windows {

// The system's message for `code` followed by " (os error <code>)".
Error os_error(std::uint32_t code);
// os_error(GetLastError()), read before anything else can change it.
Error last_os_error();
// An HRESULT as an error: its Win32 code when it wraps one, otherwise the HRESULT's bits.
Error hresult_error(std::int32_t hresult);

}  // namespace keymoor::platform::windows
