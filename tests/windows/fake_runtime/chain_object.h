#pragma once

#include <objbase.h>

#include <atomic>
#include <type_traits>

#include "calls.h"
#include "platform/windows/webview2/interface_declaration.h"

namespace keymoor::fake_runtime {

// IUnknown for a fake object that answers a chain of interfaces, each deriving from the one
// before (the web view up to ICoreWebView2_22, the settings up to ICoreWebView2Settings6):
// `Newest` is the last of the chain, `Older` the ones it derives from that the object answers
// too. The shell's own ComObject answers one interface on IUnknown only, which is all its
// handlers need. One object, one vtable: every interface of the chain is the same pointer.
// Counted from one, the creator's reference.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class Derived, class Newest, class... Older>
class ChainObject : public Newest {
  static_assert((std::is_base_of_v<Older, Newest> && ...),
                "every interface a chain object answers is one Newest derives from");

 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    using platform::windows::webview2::interface_id;
    using platform::windows::webview2::same_iid;
    if (object == nullptr) return E_POINTER;
    if (same_iid(iid, interface_id<IUnknown>) || same_iid(iid, interface_id<Newest>) ||
        (same_iid(iid, interface_id<Older>) || ...)) {
      *object = static_cast<Newest*>(this);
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
    released();
    const ULONG left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  ChainObject() = default;
  ~ChainObject() = default;
  ChainObject(const ChainObject&) = delete;
  ChainObject& operator=(const ChainObject&) = delete;

 private:
  std::atomic<ULONG> references_{1};
};
#pragma GCC diagnostic pop

}  // namespace keymoor::fake_runtime
