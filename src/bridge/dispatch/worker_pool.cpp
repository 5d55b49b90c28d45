/*
 * Runs queued tasks on a fixed set of threads, with one mutex guarding the queue and the stop
 * flag. Shutdown sets the flag, wakes every worker and joins them once the queue is drained.
 */
#include "bridge/dispatch/worker_pool.h"

#include <utility>

namespace keymoor::bridge {

WorkerPool::WorkerPool(std::size_t thread_count) {
  // With no threads, accepted tasks would never run.
  if (thread_count == 0) thread_count = 1;
  threads_.reserve(thread_count);
  for (std::size_t i = 0; i < thread_count; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() { shutdown(); }

Status WorkerPool::submit(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return fail(std::string(kWorkerPoolStopped));
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
  return {};
}

void WorkerPool::shutdown() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a worker between testing the condition and sleeping cannot miss
    // the wake-up.
    stopping_ = true;
  }
  wake_.notify_all();
  std::lock_guard join_lock(join_mutex_);
  for (std::jthread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void WorkerPool::work() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Accepted tasks run even during shutdown: each one may owe a page its reply.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs outside the lock, so other workers can take tasks and this one may submit more.
    task();
  }
}

}  // namespace keymoor::bridge
