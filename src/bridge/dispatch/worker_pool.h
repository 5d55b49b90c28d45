#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "support/error.h"

namespace keymoor::bridge {

inline constexpr std::string_view kWorkerPoolStopped = "the worker pool has shut down";

// The shared runtime of the asynchronous bridge commands: a few threads taking tasks from one
// queue in submission order. Tasks never touch windows directly; they post to the event loop.
// Destroy the pool before the application and shell that its tasks refer to.
class WorkerPool {
 public:
  using Task = std::move_only_function<void()>;

  explicit WorkerPool(std::size_t thread_count = 2);
  // Shuts down: every task already accepted still runs, then the threads are joined.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Any thread. Queues the task; fails with kWorkerPoolStopped once shutdown has begun, and
  // the task is then dropped unrun, so the caller answers for it.
  Status submit(Task task);

  // Any thread but the pool's own. Stops accepting tasks, lets the workers finish every
  // queued task and joins them. Later calls do nothing.
  void shutdown();

  std::size_t thread_count() const { return threads_.size(); }

 private:
  void work();

  std::mutex mutex_;  // guards queue_ and stopping_
  std::condition_variable wake_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  std::mutex join_mutex_;  // one shutdown joins; the others wait for it
  std::vector<std::jthread> threads_;
};

}  // namespace keymoor::bridge
