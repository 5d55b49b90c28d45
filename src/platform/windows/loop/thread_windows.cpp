#include <windows.h>

#include "platform/thread.h"
#include "platform/windows/system/os_error.h"

namespace keymoor::platform {
namespace {

DWORD WINAPI run_work(void* argument) {
  (*static_cast<std::function<void()>*>(argument))();
  return 0;
}

}  // namespace

// CreateThread rather than _beginthreadex: the program uses msvcrt.dll, which sets up a
// thread's C runtime data on first use and frees it when the thread ends, and CreateThread
// reports why it failed through GetLastError.
Status run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  // Without the reservation flag the size would be the stack committed at once, and the
  // reserve would only be rounded up to it.
  const HANDLE thread = CreateThread(nullptr, stack_bytes, run_work, &work,
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return std::unexpected(windows::last_os_error());
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return {};
}

}  // namespace keymoor::platform
