/*
 * Makes and frees strings in COM task memory, so that they can cross an interface boundary in
 * either direction.
 */
#include "platform/windows/web_view/webview2/task_text.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace keymoor::platform::windows::webview2 {

wchar_t* task_text_copy(std::wstring_view text) noexcept {
  // Keeps the size below from wrapping: with a 32-bit size_t and 2-byte wchar_t, 2147483647
  // characters plus the NUL would come to 2^32 bytes, which wraps to 0.
  if (text.size() >= SIZE_MAX / sizeof(wchar_t)) return nullptr;
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  if (copy == nullptr) return nullptr;
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!text.empty()) std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  return copy;
}

// The member is nulled as its old value is taken, so a second reset, or the destructor after one,
// passes null, which CoTaskMemFree ignores.
void TaskText::reset() noexcept { CoTaskMemFree(std::exchange(raw_, nullptr)); }

}  // namespace keymoor::platform::windows::webview2
