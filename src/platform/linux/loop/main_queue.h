#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace keymoor::platform::gtk {

// Tasks for the main thread, posted from any thread and run by the GLib main context in
// posting order. One idle source serves a whole batch of tasks, so a burst of posts costs one
// wake-up of the loop. Shared, because protocol responders may outlive the shell on worker
// threads and must still find out that the loop is gone.
class MainQueue : public std::enable_shared_from_this<MainQueue> {
 public:
  // Call on the main thread: the calling thread becomes the one that runs the tasks.
  static std::shared_ptr<MainQueue> create();

  // Any thread. False, with the task dropped, once the queue is closed.
  bool post(std::function<void()> task);
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  // Any thread. Refuses further tasks and drops those not yet run; a batch being run stops
  // after its current task.
  void close();

 private:
  MainQueue() : main_thread_(std::this_thread::get_id()) {}
  static int run_batch(void* self);

  const std::thread::id main_thread_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool scheduled_ = false;
  bool closed_ = false;
  // This queue, while a wake-up is scheduled.
  std::shared_ptr<MainQueue> keep_alive_;
};

}  // namespace keymoor::platform::gtk
