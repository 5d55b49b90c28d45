/*
 * Holds a caller back while its thread goes on dispatching messages, and refuses when a per-thread
 * depth count shows a runtime callback on the stack.
 */
#include "platform/windows/web_view/runtime_wait.h"

#include <windows.h>

#include <string>

namespace keymoor::platform::windows {
namespace {

// A count rather than a flag: when a nested scope ends, the outer one still reads as active.
thread_local int callback_depth = 0;

}  // namespace

RuntimeCallbackScope::RuntimeCallbackScope() { ++callback_depth; }
RuntimeCallbackScope::~RuntimeCallbackScope() { --callback_depth; }
bool RuntimeCallbackScope::active() { return callback_depth > 0; }

Status wait_for_runtime(const std::function<bool()>& done, const std::function<bool()>& stopping,
                        std::string_view what) {
  if (RuntimeCallbackScope::active()) {
    return fail(std::string(what) + " cannot be waited for inside a web view callback");
  }
  MSG message{};
  while (!done()) {
    if (stopping()) return fail(std::string(what) + " was given up: the program is ending");
    // Sleeps until a message comes, so both conditions are tested only between messages; a change
    // that brings no message stays unnoticed.
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return fail(std::string(what) + " was given up: the program is ending");
    }
    if (got == -1) return fail(std::string(what) + " failed: the thread's messages cannot be read");
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return {};
}

}  // namespace keymoor::platform::windows
