#include "platform/windows/loop/message_loop.h"

#include <utility>

#include "platform/windows/system/os_error.h"

namespace keymoor::platform::windows {
namespace {

constexpr wchar_t kTaskWindowClass[] = L"KeymoorTaskWindow";
// Runs the oldest queued task.
constexpr UINT kRunTask = WM_APP + 1;
// Only makes GetMessageW return, so that the loop sees a quit() made on another thread.
constexpr UINT kWake = WM_APP + 2;
// Runs the oldest queued task once input and painting waiting before it are done.
constexpr UINT_PTR kYieldTimer = 1;

}  // namespace

// --- TaskQueue

bool TaskQueue::post(std::function<void()> task) {
  std::function<void()> refused;  // destroyed after the lock: its captures may post again
  std::lock_guard lock(mutex_);
  if (closed_) {
    refused = std::move(task);
    return false;
  }
  tasks_.push_back(std::move(task));
  if (wake_pending_) return true;
  // A thread's message queue holds at most 10,000 posted messages; keeping one wake message
  // at a time means a burst of tasks cannot fill it.
  if (!PostMessageW(target_, kRunTask, 0, 0)) {
    refused = std::move(tasks_.back());
    tasks_.pop_back();
    return false;
  }
  wake_pending_ = true;
  return true;
}

void TaskQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

std::deque<std::function<void()>> TaskQueue::take_pending() {
  std::lock_guard lock(mutex_);
  return std::exchange(tasks_, {});
}

std::deque<std::function<void()>> TaskQueue::shut_down() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  target_ = nullptr;
  return std::exchange(tasks_, {});
}

void TaskQueue::run_next() {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    wake_pending_ = false;
    if (closed_ || tasks_.empty()) return;
    task = std::move(tasks_.front());
    tasks_.pop_front();
    // The wake for the next task goes out before this one runs: a modal loop that this task
    // enters then keeps the queue moving.
    if (!tasks_.empty()) wake_pending_ = schedule_next_task();
  }
  task();
}

bool TaskQueue::schedule_next_task() {
  // Posted messages come before input and painting. While either waits, the next task waits
  // for a timer instead, whose message comes after both: a steady stream of tasks must not
  // freeze the windows.
  if (HIWORD(GetQueueStatus(QS_INPUT | QS_PAINT)) != 0 &&
      SetTimer(target_, kYieldTimer, USER_TIMER_MINIMUM, nullptr) != 0) {
    return true;
  }
  return PostMessageW(target_, kRunTask, 0, 0) != FALSE;
}

// --- MessageLoop

Result<std::unique_ptr<MessageLoop>> MessageLoop::create() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &MessageLoop::window_procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = kTaskWindowClass;
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return std::unexpected(last_os_error());
  }
  HWND window = CreateWindowExW(0, kTaskWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                instance, nullptr);
  if (window == nullptr) return std::unexpected(last_os_error());
  std::shared_ptr<TaskQueue> queue(new TaskQueue(window));
  // The queue outlives the window: the loop keeps it until after DestroyWindow.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(queue.get()));
  return std::unique_ptr<MessageLoop>(new MessageLoop(window, std::move(queue)));
}

MessageLoop::MessageLoop(HWND window, std::shared_ptr<TaskQueue> queue)
    : thread_(GetCurrentThreadId()), window_(window), queue_(std::move(queue)) {}

MessageLoop::~MessageLoop() {
  std::deque<std::function<void()>> dropped = queue_->shut_down();
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

int MessageLoop::run(std::function<void()> on_ready) {
  auto stopping = [this] {
    std::lock_guard lock(quit_mutex_);
    return quit_requested_;
  };
  if (!stopping() && on_ready) on_ready();
  MSG message{};
  while (!stopping()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // Someone called PostQuitMessage: the loop ends as it would on Windows, with that code
      // unless quit() gave one first.
      std::lock_guard lock(quit_mutex_);
      if (!quit_requested_) exit_code_ = static_cast<int>(message.wParam);
      quit_requested_ = true;
      break;
    }
    if (got == -1) break;  // only for an invalid filter window, which this loop never gives
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  drop_pending();
  std::lock_guard lock(quit_mutex_);
  return exit_code_;
}

void MessageLoop::quit(int code) {
  {
    std::lock_guard lock(quit_mutex_);
    quit_requested_ = true;
    exit_code_ = code;
  }
  // From here on no task starts, also not from a modal loop that the current task runs.
  queue_->close();
  if (!on_main_thread()) PostMessageW(window_, kWake, 0, 0);
}

bool MessageLoop::quitting() const {
  std::lock_guard lock(quit_mutex_);
  return quit_requested_;
}

void MessageLoop::drop_pending() {
  queue_->close();
  // Dropped on the main thread, where tasks expect their captures to die.
  std::deque<std::function<void()>> dropped = queue_->take_pending();
}

LRESULT CALLBACK MessageLoop::window_procedure(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
  if (message == kRunTask || (message == WM_TIMER && wparam == kYieldTimer)) {
    if (message == WM_TIMER) KillTimer(window, kYieldTimer);
    if (auto* queue = reinterpret_cast<TaskQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      queue->run_next();
    }
    return 0;
  }
  if (message == kWake) return 0;
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace keymoor::platform::windows
