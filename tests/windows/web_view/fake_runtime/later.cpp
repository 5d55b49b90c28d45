/*
 * Runs queued tasks from the message loop of one thread. later puts a task in the queue and posts
 * a message, and each such message lets run_next start at most one task; later_after parks its
 * task in timed until a timer moves it to the queue. None of this state is locked, so
 * bind_ui_thread must come first and the other calls must stay on its thread.
 */
#include "later.h"

#include <windows.h>

#include <deque>
#include <map>
#include <utility>

namespace keymoor::fake_runtime {
namespace {

constexpr UINT kRunNext = WM_APP + 1;
constexpr wchar_t kClassName[] = L"KeymoorFakeRuntimeTasks";
// Timer ids below this one belong to later_after; this one brings a postponed task back.
constexpr UINT_PTR kRetryTimer = 1;

HWND tasks_window = nullptr;
DWORD ui_thread = 0;
std::deque<std::function<void()>> queue;
std::map<UINT_PTR, std::function<void()>> timed;
UINT_PTR next_timer = kRetryTimer + 1;
bool running = false;

void run_next() {
  if (queue.empty()) return;
  if (running) {
    // The task running now called something that pumps messages (a modal loop): runtime
    // callbacks are never re-entrant, so this one waits until that task has returned.
    SetTimer(tasks_window, kRetryTimer, 10, nullptr);
    return;
  }
  // The task leaves the queue before it runs, so the front is never a task already started, and
  // anything it adds with later waits behind the rest.
  std::function<void()> task = std::move(queue.front());
  queue.pop_front();
  running = true;
  task();
  running = false;
}

LRESULT CALLBACK tasks_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunNext) {
    run_next();
    return 0;
  }
  if (message == WM_TIMER) {
    // Windows timers repeat until killed; this makes each one fire once.
    KillTimer(window, wparam);
    if (wparam == kRetryTimer) {
      PostMessageW(window, kRunNext, 0, 0);
      return 0;
    }
    const auto found = timed.find(wparam);
    if (found != timed.end()) {
      // Queued rather than run here, so a timed task also waits its turn and cannot start inside
      // another.
      later(std::move(found->second));
      timed.erase(found);
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Finds the module that contains this code from the address of one of its functions, which also
// works inside a DLL. The reference count stays as it was, so there is nothing to release.
HINSTANCE this_module() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&tasks_procedure), &module);
  return module;
}

}  // namespace

bool bind_ui_thread() {
  if (tasks_window != nullptr) return true;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &tasks_procedure;
  window_class.hInstance = this_module();
  window_class.lpszClassName = kClassName;
  RegisterClassExW(&window_class);
  tasks_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 window_class.hInstance, nullptr);
  ui_thread = GetCurrentThreadId();
  return tasks_window != nullptr;
}

// False on every thread until bind_ui_thread has set the id.
bool on_ui_thread() { return ui_thread != 0 && GetCurrentThreadId() == ui_thread; }

void later(std::function<void()> task) {
  queue.push_back(std::move(task));
  PostMessageW(tasks_window, kRunNext, 0, 0);
}

void later_after(unsigned milliseconds, std::function<void()> task) {
  // Ids start at 2, clear of kRetryTimer, and come back as the wparam of WM_TIMER to find the
  // task.
  const UINT_PTR id = next_timer++;
  timed.emplace(id, std::move(task));
  SetTimer(tasks_window, id, milliseconds, nullptr);
}

}  // namespace keymoor::fake_runtime
