#pragma once

#include <objbase.h>

#include <functional>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/windows/web_view/webview2/com_object.h"
#include "platform/windows/web_view/webview2/com_ptr.h"

namespace keymoor::platform::windows::webview2 {

// The parameters of a handler interface's Invoke, read from its declaration.
template <class InvokeMember>
struct InvokeParameters;
template <class Interface, class... Parameters>
struct InvokeParameters<HRESULT (STDMETHODCALLTYPE Interface::*)(Parameters...)> {
  using Tuple = std::tuple<Parameters...>;
};

template <class Interface, class Callable,
          class Parameters = typename InvokeParameters<decltype(&Interface::Invoke)>::Tuple>
class Handler;

// A handler object (handlers.h) whose Invoke calls a C++ callable with the same arguments and
// returns what it returns. The runtime keeps its own references for as long as it may call the
// handler (until the event's remove_ or the controller's Close for an event, until the one
// call for a completion), so the callable lives as long as the last of them; whatever it
// captures by reference must too. Invoke lets no exception out into the runtime: an exception
// becomes E_OUTOFMEMORY (allocation) or E_UNEXPECTED.
template <class Interface, class Callable, class... Parameters>
class Handler<Interface, Callable, std::tuple<Parameters...>> final
    : public ComObject<Handler<Interface, Callable, std::tuple<Parameters...>>, Interface> {
  static_assert(std::is_invocable_r_v<HRESULT, Callable&, Parameters...>,
                "a handler's callable takes its Invoke's parameters and returns an HRESULT");

 public:
  explicit Handler(Callable callable) : callable_(std::move(callable)) {}

  HRESULT STDMETHODCALLTYPE Invoke(Parameters... arguments) override {
    try {
      return std::invoke(callable_, arguments...);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  friend class ComObject<Handler, Interface>;
  ~Handler() = default;  // only Release deletes it

  Callable callable_;
};

// A new handler for `Interface` around `callable`, which must take Invoke's parameters and
// return an HRESULT; the pointer holds the one reference there is so far. For example:
//
//   auto on_starting = make_handler<ICoreWebView2NavigationStartingEventHandler>(
//       [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
//         return args->put_Cancel(TRUE);
//       });
//   EventRegistrationToken token;
//   webview->add_NavigationStarting(on_starting.get(), &token);
template <class Interface, class Callable>
ComPtr<Interface> make_handler(Callable&& callable) {
  using Made = Handler<Interface, std::decay_t<Callable>>;
  return ComPtr<Interface>::adopt(new Made(std::forward<Callable>(callable)));
}

}  // namespace keymoor::platform::windows::webview2
