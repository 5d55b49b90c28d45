#pragma once

#include <objbase.h>

#include <atomic>
#include <type_traits>

#include "platform/windows/web_view/webview2/interface_declaration.h"

namespace keymoor::platform::windows::webview2 {

// IUnknown for an object of the shell that the runtime holds: a handler, the environment
// options. `Derived` (the final class, which makes its destructor private or protected and
// befriends this base) implements `Interface`'s own methods; this base answers
// QueryInterface for IUnknown, `Interface` and the interfaces `Older` that `Interface` derives
// from, and counts references. The runtime may take and drop references from another thread,
// so the count is atomic; the object deletes itself when the last reference goes. It starts
// with one reference, the creator's: hand it to ComPtr::adopt.
//
// An interface that derives from another than IUnknown names every parent in between in
// `Older`, or QueryInterface would deny one that the object is.
// COM objects are never deleted through a pointer to their interface, only released.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class Derived, class Interface, class... Older>
class ComObject : public Interface {
  static_assert(sizeof...(Older) > 0 ||
                    std::is_same_v<typename InterfaceAbi<Interface>::Parent, IUnknown>,
                "an interface that derives from another names the interfaces in between");
  static_assert((std::is_base_of_v<Older, Interface> && ...),
                "every interface an object answers is one that Interface derives from");

 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (same_iid(iid, interface_id<IUnknown>) || same_iid(iid, interface_id<Interface>) ||
        (same_iid(iid, interface_id<Older>) || ...)) {
      // One object, one vtable: every interface of the chain is the same pointer.
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return references_.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    // acq_rel: every use of the object on other threads happens before its deletion here.
    const ULONG left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  ComObject() = default;
  ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

 private:
  std::atomic<ULONG> references_{1};
};
#pragma GCC diagnostic pop

}  // namespace keymoor::platform::windows::webview2
