#pragma once

#include <objbase.h>

#include "platform/windows/web_view/webview2/com_ptr.h"

// Out parameters as the runtime fills them: E_POINTER for a null one.
namespace keymoor::fake_runtime {

template <class Out, class Value>
HRESULT give(const Value& value, Out* out) {
  if (out == nullptr) return E_POINTER;
  *out = static_cast<Out>(value);
  return S_OK;
}

// A reference of the caller's own to `object` (null when it is empty).
template <class Out, class Object>
HRESULT give_reference(const platform::windows::webview2::ComPtr<Object>& object, Out** out) {
  if (out == nullptr) return E_POINTER;
  *out = platform::windows::webview2::ComPtr<Out>::share(object.get()).detach();
  return S_OK;
}

}  // namespace keymoor::fake_runtime
