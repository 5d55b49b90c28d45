#pragma once

#include <objbase.h>

#include <cstddef>
#include <utility>

#include "platform/windows/web_view/webview2/interface_declaration.h"

namespace keymoor::platform::windows::webview2 {

// One counted reference to a COM object, released when the pointer goes. Taking a raw pointer
// is always said out loud: `adopt` takes over a reference the caller already owns (what a
// creating function or an out parameter hands over), `share` adds one of its own (a pointer the
// runtime lends for the length of a call, such as a handler's arguments). Copies add a
// reference, moves pass it on; every path releases each reference exactly once.
template <class Interface>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  // Implicit, so that `nullptr` reads as an empty pointer wherever a ComPtr is expected.
  ComPtr(std::nullptr_t) noexcept {}
  ComPtr(const ComPtr& other) noexcept : raw_(other.raw_) { add_reference(); }
  ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  ~ComPtr() { reset(); }

  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(raw_, other.raw_);
    return *this;
  }

  [[nodiscard]] static ComPtr adopt(Interface* owned) noexcept {
    ComPtr out;
    out.raw_ = owned;
    return out;
  }
  [[nodiscard]] static ComPtr share(Interface* borrowed) noexcept {
    ComPtr out;
    out.raw_ = borrowed;
    out.add_reference();
    return out;
  }

  Interface* get() const noexcept { return raw_; }
  Interface* operator->() const noexcept { return raw_; }
  explicit operator bool() const noexcept { return raw_ != nullptr; }

  // Releases the reference held, if any, and leaves the pointer empty.
  void reset() noexcept {
    if (Interface* old = std::exchange(raw_, nullptr)) old->Release();
  }
  // Gives the reference away: the caller now owns it (to hand it to an out parameter).
  [[nodiscard]] Interface* detach() noexcept { return std::exchange(raw_, nullptr); }
  // For an out parameter that hands over a reference: releases the one held first.
  Interface** put() noexcept {
    reset();
    return &raw_;
  }

  // The same object as another of its interfaces, or an empty pointer when it has not that one
  // (how the shell tells a newer runtime from an older one).
  template <class Other>
  ComPtr<Other> as() const noexcept {
    ComPtr<Other> out;
    if (raw_ != nullptr) {
      void* found = nullptr;
      if (SUCCEEDED(raw_->QueryInterface(interface_id<Other>, &found))) {
        out = ComPtr<Other>::adopt(static_cast<Other*>(found));
      }
    }
    return out;
  }

 private:
  void add_reference() const noexcept {
    if (raw_ != nullptr) raw_->AddRef();
  }

  Interface* raw_ = nullptr;
};

}  // namespace keymoor::platform::windows::webview2
