#pragma once

// Defaults for the methods of one web view interface: every method of the interface's
// declaration rows answers E_NOTIMPL and is recorded as not implemented ("unimplemented=
// Interface::method"), and the fake object overrides the methods it offers. Built from the same
// rows as the interface, so it has every method and no other. Each is a layer over `Base`,
// which gives IUnknown, so that a fake of a chain of interfaces stacks one layer per interface
// and still records each method under the interface that declares it:
//
//   class FakeController final
//       : public Defaults_ICoreWebView2Controller<FakeObject<FakeController, ICoreWebView2Controller>>
//   class FakeWebView final
//       : public Defaults_ICoreWebView2_2<Defaults_ICoreWebView2<
//             FakeObject<FakeWebView, ICoreWebView2_2, ICoreWebView2>>>

#include "calls.h"
#include "platform/windows/web_view/webview2/com_object.h"
#include "platform/windows/web_view/webview2/interfaces.h"

#define KEYMOOR_FAKE_NOT_IMPLEMENTED(slot, name, parameters) \
  HRESULT STDMETHODCALLTYPE name parameters override { return not_implemented(#name); }

#define KEYMOOR_FAKE_DEFAULTS(Interface)                                   \
  template <class Base>                                                    \
  class Defaults_##Interface : public Base {                               \
   public:                                                                 \
    KEYMOOR_##Interface##_METHODS(KEYMOOR_FAKE_NOT_IMPLEMENTED)            \
                                                                           \
   protected:                                                              \
    Defaults_##Interface() = default;                                      \
    ~Defaults_##Interface() = default;                                     \
    static HRESULT not_implemented(const char* method) {                   \
      return ::keymoor::fake_runtime::not_implemented(#Interface, method); \
    }                                                                      \
  };

namespace keymoor::fake_runtime {

using platform::windows::webview2::ComObject;

// The shell's ComObject, with each release checked to happen on the UI thread (see released()).
template <class Derived, class Interface, class... Older>
class FakeObject : public ComObject<Derived, Interface, Older...> {
 public:
  ULONG STDMETHODCALLTYPE Release() override {
    released();
    return ComObject<Derived, Interface, Older...>::Release();
  }

 protected:
  FakeObject() = default;
  ~FakeObject() = default;
};

// The rows name their parameters, which the defaults leave unused.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2Environment)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2Controller)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2_2)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2_3)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2_22)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2Settings)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2Settings2)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2Settings3)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2Settings4)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2Settings5)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2Settings6)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2NavigationStartingEventArgs)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2ContentLoadingEventArgs)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2NavigationCompletedEventArgs)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2WebMessageReceivedEventArgs)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2ProcessFailedEventArgs)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2AcceleratorKeyPressedEventArgs)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2WebResourceRequestedEventArgs)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2WebResourceRequest)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2WebResourceResponse)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2HttpRequestHeaders)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2HttpResponseHeaders)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2HttpHeadersCollectionIterator)
KEYMOOR_FAKE_DEFAULTS(ICoreWebView2Deferral)
#pragma GCC diagnostic pop

}  // namespace keymoor::fake_runtime
