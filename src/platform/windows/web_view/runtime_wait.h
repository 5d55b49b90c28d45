#pragma once

#include <functional>
#include <string_view>

#include "support/error.h"

namespace keymoor::platform::windows {

// Marks, for as long as it lives, code that the web view runtime called: a handler's Invoke. The
// runtime does not support re-entrance, so nothing in there may run the thread's messages.
class RuntimeCallbackScope {
 public:
  RuntimeCallbackScope();
  ~RuntimeCallbackScope();
  RuntimeCallbackScope(const RuntimeCallbackScope&) = delete;
  RuntimeCallbackScope& operator=(const RuntimeCallbackScope&) = delete;

  // Whether the calling thread is inside such code.
  static bool active();
};

// Runs the calling thread's messages, through which the runtime answers what it does
// asynchronously, until `done()` holds. Fails without waiting inside a runtime callback, and
// fails once `stopping()` holds or a quit message arrives (posted again for the thread's own
// loop): the program is ending and the answer no longer matters. `what` names the wait in the
// error.
Status wait_for_runtime(const std::function<bool()>& done, const std::function<bool()>& stopping,
                        std::string_view what);

}  // namespace keymoor::platform::windows
