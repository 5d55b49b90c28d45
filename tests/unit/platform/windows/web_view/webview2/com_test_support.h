#pragma once

// Helpers of the COM object tests: reading a reference count from outside, and counting the
// deletions of a handler through the callable it holds.

#include <windows.h>

#include <utility>

namespace keymoor::platform::windows::webview2 {

// The object's reference count, left as it was: AddRef and Release both return the new count.
inline ULONG references(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// Adds one to `*deletions` when the object holding it goes (a handler holds it in its callable,
// and deletes the callable with itself). Moving hands the duty on.
class DeletionCounter {
 public:
  explicit DeletionCounter(int* deletions) : deletions_(deletions) {}
  DeletionCounter(DeletionCounter&& other) noexcept
      : deletions_(std::exchange(other.deletions_, nullptr)) {}
  DeletionCounter(const DeletionCounter&) = delete;
  DeletionCounter& operator=(const DeletionCounter&) = delete;
  DeletionCounter& operator=(DeletionCounter&&) = delete;
  ~DeletionCounter() {
    if (deletions_ != nullptr) ++*deletions_;
  }

 private:
  int* deletions_;
};

}  // namespace keymoor::platform::windows::webview2
