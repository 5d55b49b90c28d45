/*
 * Converts text between the shell's UTF-16 and the log's UTF-8, and reads the environment switches
 * the other parts of the fake depend on. The conversions ask Windows for the needed size first and
 * then fill a string of that size.
 */
#include "text.h"

#include <string>

#include "platform/windows/web_view/webview2/task_text.h"

namespace keymoor::fake_runtime {

std::string utf8(std::wstring_view text) {
  // Windows treats a length of 0 as an error, so empty text is answered here. Passing an explicit
  // length keeps the terminating null out of the result.
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr,
                                         nullptr);
  std::string out(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), needed, nullptr, nullptr);
  return out;
}

std::string utf8(const wchar_t* text) {
  return text == nullptr ? std::string("(null)") : utf8(std::wstring_view(text));
}

std::wstring utf16(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), needed);
  return out;
}

std::wstring environment_text(const wchar_t* name) {
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return {};
  std::wstring value(needed, L'\0');
  const DWORD written = GetEnvironmentVariableW(name, value.data(), needed);
  // The first call counts the terminating null and the second does not: for "1" needed is 2 and
  // written is 1.
  value.resize(written);
  return value;
}

HRESULT hand_out(std::wstring_view text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = platform::windows::webview2::task_text_copy(text);
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

std::string rect_text(const RECT& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
         std::to_string(rect.right) + "," + std::to_string(rect.bottom);
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Bytes outside A to Z stay as they are, so UTF-8 sequences survive whatever the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool made_to_fail(const wchar_t* call) {
  // Read once per process; the whole name must match, including case.
  static const std::wstring failing = environment_text(L"KEYMOOR_FAKE_RUNTIME_FAIL");
  return failing == call;
}

}  // namespace keymoor::fake_runtime
