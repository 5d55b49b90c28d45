#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/windows/system/os_error.h"
#include "support/error.h"

namespace keymoor::platform::windows {

// A call of the web view that failed, as an error: "the web view could not <what>: <reason>".
inline Status web_view_status(HRESULT result, std::string_view what) {
  if (SUCCEEDED(result)) return {};
  return fail("the web view could not " + std::string(what) + ": " + hresult_error(result).message);
}

}  // namespace keymoor::platform::windows
