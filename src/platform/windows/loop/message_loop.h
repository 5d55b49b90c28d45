#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "support/error.h"

namespace keymoor::platform::windows {

// Tasks for the main thread, posted from any thread. They start from messages to a hidden
// message-only window, so they also run inside modal loops (task dialogs, menus, the system's
// move and size loop) and never wait for one to end; and a steady stream of them gives way to
// waiting input and painting. Shared, because whoever posts from a worker thread may outlive
// the loop and must still find out that it is gone.
class TaskQueue {
 public:
  // Any thread. False, with the task dropped, once the queue is closed.
  bool post(std::function<void()> task);

 private:
  friend class MessageLoop;
  explicit TaskQueue(HWND target) : target_(target) {}
  // Refuses further tasks and stops running queued ones.
  void close();
  // The tasks that were never run, for the caller to drop on its own thread.
  std::deque<std::function<void()>> take_pending();
  // Closes the queue for good and forgets the window, which is about to go.
  std::deque<std::function<void()>> shut_down();
  // Main thread, on a wake: runs the oldest task unless the queue is closed.
  void run_next();
  // Main thread, under the mutex: arranges the wake for the next task; false if it could not.
  bool schedule_next_task();

  std::mutex mutex_;
  HWND target_;  // null once shut down
  std::deque<std::function<void()>> tasks_;
  // One wake (a posted message or the yield timer) outstanding stands for every queued task.
  bool wake_pending_ = false;
  bool closed_ = false;
};

// The main thread's loop: GetMessageW, TranslateMessage, DispatchMessageW until quit().
class MessageLoop {
 public:
  // Call on the main thread, which becomes the loop's thread.
  static Result<std::unique_ptr<MessageLoop>> create();
  ~MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // Runs `on_ready` once, then the loop until quit(); returns quit's code. Tasks still queued
  // then are dropped, and every later post() fails.
  int run(std::function<void()> on_ready);
  // Any thread.
  bool post(std::function<void()> task) { return queue_->post(std::move(task)); }
  bool on_main_thread() const { return GetCurrentThreadId() == thread_; }
  // Ends the loop once the message being handled (a task, a window's event) returns. The
  // first code wins. From another thread it also wakes the loop.
  void quit(int code);
  // Whether quit() was called (or a quit message seen): the program is ending.
  bool quitting() const;

  // For whoever posts after this object is gone (web view completions on worker threads).
  std::shared_ptr<TaskQueue> queue() const { return queue_; }

 private:
  MessageLoop(HWND window, std::shared_ptr<TaskQueue> queue);
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void drop_pending();

  const DWORD thread_;
  HWND window_;
  std::shared_ptr<TaskQueue> queue_;
  mutable std::mutex quit_mutex_;
  bool quit_requested_ = false;
  int exit_code_ = 0;
};

}  // namespace keymoor::platform::windows
