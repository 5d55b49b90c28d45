#pragma once

#include <objbase.h>

#include <string_view>

namespace keymoor::platform::windows::webview2 {

// A CoTaskMemAlloc'd, NUL-terminated copy of `text`, as an out parameter hands a string over
// (the receiver frees it with CoTaskMemFree). Null when memory runs out.
wchar_t* task_text_copy(std::wstring_view text) noexcept;

// A string that the runtime handed over through an out parameter (`LPWSTR*`), freed with
// CoTaskMemFree exactly once, when this goes.
class TaskText {
 public:
  TaskText() noexcept = default;
  TaskText(const TaskText&) = delete;
  TaskText& operator=(const TaskText&) = delete;
  ~TaskText() { reset(); }

  // For the out parameter: frees the string held first.
  LPWSTR* put() noexcept {
    reset();
    return &raw_;
  }
  // Null when the runtime handed over none.
  const wchar_t* get() const noexcept { return raw_; }
  // Empty for a null string too.
  std::wstring_view view() const noexcept {
    return raw_ == nullptr ? std::wstring_view() : std::wstring_view(raw_);
  }
  void reset() noexcept;

 private:
  LPWSTR raw_ = nullptr;
};

}  // namespace keymoor::platform::windows::webview2
