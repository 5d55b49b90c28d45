// Every handler kind the shell implements, driven the way the runtime drives it: a fake caller
// takes its own reference at registration, invokes the handler, and lets go at removal.
#include "platform/windows/web_view/webview2/handler.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "com_test_support.h"
#include "platform/windows/web_view/webview2/interfaces.h"

namespace keymoor::platform::windows::webview2 {
namespace {

// Holds a handler as the runtime does: a reference of its own from registration until removal,
// and calls in between.
template <class Interface>
class FakeCaller {
 public:
  // Returns the count after the caller's own AddRef. The previous pointer is overwritten without a
  // Release, so register again only after remove_handler().
  ULONG register_handler(Interface* handler) {
    handler_ = handler;
    return handler_->AddRef();
  }
  // Valid only between registration and removal, as `handler_` is dereferenced unchecked. The
  // arguments travel by value, which suits the codes and pointers that Invoke takes.
  template <class... Arguments>
  HRESULT raise(Arguments... arguments) {
    return handler_->Invoke(arguments...);
  }
  // Clears the member before releasing, so no pointer is left to an object that this Release may
  // delete. The result is the remaining count, 0 when the caller held the last reference.
  ULONG remove_handler() { return std::exchange(handler_, nullptr)->Release(); }

 private:
  // A raw pointer on purpose of the counts: the reference is taken and released by hand so that
  // the tests can check what AddRef and Release return.
  Interface* handler_ = nullptr;
};

// Stand-ins for the runtime's objects: distinct addresses that nothing dereferences.
alignas(16) unsigned char stand_ins[4][16];

// An argument of type T for Invoke's parameter `position`, different for every position.
template <class T>
T sample_argument(std::size_t position) {
  // The two codes differ, so an HRESULT passed on from the wrong position would show up in the
  // comparison.
  if constexpr (std::is_same_v<T, HRESULT>) {
    return position == 0 ? E_ABORT : E_ACCESSDENIED;
  } else if constexpr (std::is_same_v<T, LPCWSTR>) {
    return L"{\"vault\":\"unlocked\"}";
  } else {
    // The condition depends on T, so it stops the build only when an Invoke signature brings in a
    // type that no branch handles.
    static_assert(std::is_pointer_v<T>, "an Invoke parameter of a kind the test does not know");
    // Each position gets its own 16-byte block, so position 1 points 16 bytes past position 0.
    // `position` must stay below 4, the number of blocks.
    return reinterpret_cast<T>(&stand_ins[position]);
  }
}

// Expands to one sample per tuple element. For a handler taking (HRESULT, LPCWSTR) the positions
// are 0 and 1, and the result is E_ABORT followed by the JSON text.
template <class Tuple, std::size_t... Positions>
Tuple sample_arguments(std::index_sequence<Positions...>) {
  return Tuple(sample_argument<std::tuple_element_t<Positions, Tuple>>(Positions)...);
}

// The argument tuple is derived from the type of the interface's own Invoke, so the samples and
// the recorded calls follow any change of its signature.
template <class Interface>
using Parameters = typename InvokeParameters<decltype(&Interface::Invoke)>::Tuple;

template <class Interface>
Parameters<Interface> sample_arguments() {
  return sample_arguments<Parameters<Interface>>(
      std::make_index_sequence<std::tuple_size_v<Parameters<Interface>>>());
}

// What the callable saw, and how often it ran.
template <class Interface>
struct Calls {
  // The recording handler refers to this object, so a test must declare it before the handler and
  // let it live longer.
  int count = 0;
  // Empty until the first call. Each later call replaces the tuple.
  std::optional<Parameters<Interface>> last;
};

// A handler whose callable records its calls into `calls`, answers `answer`, and counts the
// handler's deletion into `deletions`.
template <class Interface>
ComPtr<Interface> recording_handler(Calls<Interface>& calls, int& deletions,
                                    HRESULT answer = S_OK) {
  // The lambda cannot be copied, because DeletionCounter cannot. Moving it into the handler
  // empties the counter left behind, so destroying the temporaries adds nothing and only the final
  // callable counts.
  return make_handler<Interface>(
      [&calls, answer, counter = DeletionCounter(&deletions)](auto... arguments) -> HRESULT {
        ++calls.count;
        calls.last.emplace(arguments...);
        return answer;
      });
}

// The fixture holds no state. It exists to give the typed tests their interface as TypeParam.
template <class Interface>
class HandlerTest : public ::testing::Test {};

using HandlerKinds = ::testing::Types<
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
    ICoreWebView2NavigationStartingEventHandler, ICoreWebView2ContentLoadingEventHandler,
    ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2NewWindowRequestedEventHandler,
    ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2WebResourceRequestedEventHandler,
    ICoreWebView2ExecuteScriptCompletedHandler,
    ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>;

// Supplies the readable suffix of each typed suite's name. A kind added to HandlerKinds needs an
// entry here as well, or it is reported as "unnamed".
struct HandlerKindNames {
  template <class Interface>
  static std::string GetName(int) {
#define KEYMOOR_NAME_OF(name) \
  if constexpr (std::is_same_v<Interface, name>) return #name;
    KEYMOOR_NAME_OF(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler)
    KEYMOOR_NAME_OF(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler)
    KEYMOOR_NAME_OF(ICoreWebView2NavigationStartingEventHandler)
    KEYMOOR_NAME_OF(ICoreWebView2ContentLoadingEventHandler)
    KEYMOOR_NAME_OF(ICoreWebView2NavigationCompletedEventHandler)
    KEYMOOR_NAME_OF(ICoreWebView2NewWindowRequestedEventHandler)
    KEYMOOR_NAME_OF(ICoreWebView2WebMessageReceivedEventHandler)
    KEYMOOR_NAME_OF(ICoreWebView2WebResourceRequestedEventHandler)
    KEYMOOR_NAME_OF(ICoreWebView2ExecuteScriptCompletedHandler)
    KEYMOOR_NAME_OF(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler)
#undef KEYMOOR_NAME_OF
    return "unnamed";
  }
};

// Runs every TYPED_TEST below once for each of the ten handler kinds.
TYPED_TEST_SUITE(HandlerTest, HandlerKinds, HandlerKindNames);

// Plays both orders in which the two owners can let go, and expects the deletion at the second
// release, whoever makes it.
TYPED_TEST(HandlerTest, ReferencesBalanceAndTheLastReleaseDeletesItOnce) {
  using Interface = TypeParam;
  struct Order {
    const char* name;
    bool caller_lets_go_first;
  };
  const Order orders[] = {
      {"the caller removes the handler, then the shell drops it", true},
      {"the shell drops the handler, then the caller removes it", false},
  };
  for (const Order& order : orders) {
    SCOPED_TRACE(order.name);
    Calls<Interface> calls;
    int deletions = 0;
    ComPtr<Interface> handler = recording_handler(calls, deletions);
    Interface* raw = handler.get();
    EXPECT_EQ(references(raw), 1u);

    FakeCaller<Interface> caller;
    EXPECT_EQ(caller.register_handler(raw), 2u);
    EXPECT_EQ(raw->AddRef(), 3u);  // a reference the caller takes and drops during a call
    EXPECT_EQ(raw->Release(), 2u);
    // The answer is dropped here, since another test checks it. This call only shows that an
    // invocation leaves the references balanced, with `calls.count` at 1 afterwards.
    std::apply([&](auto... arguments) { caller.raise(arguments...); },
               sample_arguments<Interface>());

    if (order.caller_lets_go_first) {
      EXPECT_EQ(caller.remove_handler(), 1u);
      EXPECT_EQ(deletions, 0);
      handler.reset();
    } else {
      handler.reset();
      // The shell's reference is gone, but the caller's still keeps the handler alive. Its removal
      // below takes the count from 1 to 0 and deletes the object.
      EXPECT_EQ(deletions, 0);
      EXPECT_EQ(caller.remove_handler(), 0u);
    }
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(calls.count, 1);
  }
}

// The rows share one handler, so a reference leaked or dropped by one row would upset the counts
// of the next.
TYPED_TEST(HandlerTest, QueryInterfaceAnswersIUnknownAndItsOwnInterfaceOnly) {
  using Interface = TypeParam;
  // Two handler interfaces with the same Invoke, told apart by their IDs alone.
  const GUID another_handler =
      same_iid(interface_id<Interface>, IID_ICoreWebView2ExecuteScriptCompletedHandler)
          ? IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler
          : IID_ICoreWebView2ExecuteScriptCompletedHandler;
  struct Row {
    const char* asked_for;
    GUID iid;
    HRESULT answer;
  };
  const Row rows[] = {
      {"IUnknown", IID_IUnknown, S_OK},
      {"its own interface", interface_id<Interface>, S_OK},
      {"another handler interface", another_handler, E_NOINTERFACE},
      {"the web view", IID_ICoreWebView2, E_NOINTERFACE},
      {"the environment options", IID_ICoreWebView2EnvironmentOptions, E_NOINTERFACE},
      {"IDispatch", IID_IDispatch, E_NOINTERFACE},
  };
  Calls<Interface> calls;
  int deletions = 0;
  ComPtr<Interface> handler = recording_handler(calls, deletions);
  Interface* raw = handler.get();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.asked_for);
    void* found = &stand_ins[3];  // whatever was there before must not survive a refusal
    EXPECT_EQ(raw->QueryInterface(row.iid, &found), row.answer);
    if (row.answer == S_OK) {
      EXPECT_EQ(found, static_cast<void*>(raw));
      // The count of 2 shows that the returned pointer carries its own reference, which the next
      // line gives back.
      EXPECT_EQ(references(raw), 2u);
      EXPECT_EQ(static_cast<IUnknown*>(found)->Release(), 1u);
    } else {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(references(raw), 1u);
    }
  }
  EXPECT_EQ(raw->QueryInterface(interface_id<Interface>, nullptr), E_POINTER);
  EXPECT_EQ(references(raw), 1u);
  // With every query balanced, dropping the one remaining reference must delete the handler.
  handler.reset();
  EXPECT_EQ(deletions, 1);
}

TYPED_TEST(HandlerTest, InvokeHandsTheArgumentsToTheCallableAndReturnsItsAnswer) {
  using Interface = TypeParam;
  Calls<Interface> calls;
  int deletions = 0;
  // A failure code, so a handler that always answered S_OK would not pass.
  ComPtr<Interface> handler = recording_handler(calls, deletions, HRESULT{E_ACCESSDENIED});
  FakeCaller<Interface> caller;
  caller.register_handler(handler.get());
  const Parameters<Interface> sent = sample_arguments<Interface>();
  // Two calls show that an invocation does not use up the callable: the count follows the loop, 1
  // and then 2.
  for (int call = 1; call <= 2; ++call) {
    SCOPED_TRACE("call " + std::to_string(call));
    EXPECT_EQ(std::apply([&](auto... arguments) { return caller.raise(arguments...); }, sent),
              E_ACCESSDENIED);
    EXPECT_EQ(calls.count, call);
    ASSERT_TRUE(calls.last.has_value());
    // Tuple equality compares the text argument by address, so this also checks that the same
    // pointer arrives and not a copy of the text.
    EXPECT_TRUE(*calls.last == sent);
  }
  caller.remove_handler();
  EXPECT_EQ(deletions, 0);
}

TEST(Handler, AnExceptionInTheCallableStaysOnTheShellsSide) {
  struct Row {
    const char* thrown;
    void (*thrower)();
    HRESULT answer;
  };
  // A failed allocation has its own code and everything else becomes E_UNEXPECTED. The int row
  // needs a catch-all, since an int does not derive from std::exception.
  const Row rows[] = {
      {"std::bad_alloc", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
      {"std::runtime_error", [] { throw std::runtime_error("no vault"); }, E_UNEXPECTED},
      {"an int", [] { throw 7; }, E_UNEXPECTED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.thrown);
    auto handler = make_handler<ICoreWebView2ExecuteScriptCompletedHandler>(
        [thrower = row.thrower](HRESULT, LPCWSTR) -> HRESULT {
          thrower();
          return S_OK;
        });
    EXPECT_EQ(handler->Invoke(S_OK, L"null"), row.answer);
  }
}

TEST(Handler, TheRuntimesTextIsTheOneTheCallableReads) {
  std::wstring seen;
  auto handler = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      [&seen](HRESULT error, LPCWSTR id) -> HRESULT {
        // Copies the text into `seen` during the call, so the check does not depend on how long
        // `id` stays valid. S_OK is 0, which gives the leading "0:".
        seen = std::to_wstring(error) + L":" + id;
        return S_OK;
      });
  EXPECT_EQ(handler->Invoke(S_OK, L"{6F2C}"), S_OK);
  EXPECT_EQ(seen, L"0:{6F2C}");
}

}  // namespace
}  // namespace keymoor::platform::windows::webview2
