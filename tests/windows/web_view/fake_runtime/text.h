#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// UTF-16 and UTF-8 for the fake runtime, which records in UTF-8 what the shell hands it in
// UTF-16. Its own, not the shell's: a conversion bug in the shell must not cancel out here.
namespace keymoor::fake_runtime {

std::string utf8(std::wstring_view text);
std::string utf8(const wchar_t* text);  // "(null)" for a null pointer
std::wstring utf16(std::string_view text);

// The value of an environment variable, empty when unset.
std::wstring environment_text(const wchar_t* name);

// Whether KEYMOOR_FAKE_RUNTIME_FAIL names `call`: the one runtime call that is to fail in this
// run ("get_Request", "GetDeferral", or "CreateWebResourceResponse", which then fails every
// time but the first), so that the shell's paths for a runtime that lets it down are taken.
bool made_to_fail(const wchar_t* call);

// A CoTaskMemAlloc'd copy for an out parameter; E_OUTOFMEMORY when there is no memory.
HRESULT hand_out(std::wstring_view text, LPWSTR* out);

// "left,top,right,bottom".
std::string rect_text(const RECT& rect);

// ASCII letters folded to lower case: HTTP header names compare without regard to case.
std::string lower_ascii(std::string_view text);

}  // namespace keymoor::fake_runtime
