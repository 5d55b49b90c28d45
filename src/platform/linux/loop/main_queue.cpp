#include "platform/linux/loop/main_queue.h"

#include <glib.h>

#include <utility>

namespace keymoor::platform::gtk {

std::shared_ptr<MainQueue> MainQueue::create() {
  return std::shared_ptr<MainQueue>(new MainQueue());
}

bool MainQueue::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    tasks_.push_back(std::move(task));
    if (scheduled_) return true;
    scheduled_ = true;
    // The queue lives until its wake-up has run, whoever drops the shell meanwhile. Held here,
    // under the queue's own lock, rather than handed through GLib: the batch that lets it go
    // takes the same lock, so every thread sees the hand-over.
    keep_alive_ = shared_from_this();
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, &MainQueue::run_batch, this, nullptr);
  g_source_attach(source, nullptr);  // thread-safe; wakes the loop
  g_source_unref(source);
  return true;
}

void MainQueue::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(tasks_);
  }
  // Destroyed outside the lock: a task's captures may post or close in their destructors.
}

int MainQueue::run_batch(void* data) {
  MainQueue& self = *static_cast<MainQueue*>(data);
  // Only the tasks present now: tasks posted by these run in the next batch, so a task that
  // keeps posting cannot starve input and drawing.
  std::size_t count;
  {
    std::lock_guard lock(self.mutex_);
    count = self.tasks_.size();
  }
  for (; count > 0; --count) {
    std::function<void()> task;
    {
      std::lock_guard lock(self.mutex_);
      if (self.closed_ || self.tasks_.empty()) break;
      task = std::move(self.tasks_.front());
      self.tasks_.pop_front();
    }
    task();
  }
  // Released once the lock is: it may be the queue's last owner.
  std::shared_ptr<MainQueue> last_wake_up;
  std::lock_guard lock(self.mutex_);
  if (!self.closed_ && !self.tasks_.empty()) return G_SOURCE_CONTINUE;
  self.scheduled_ = false;
  last_wake_up = std::move(self.keep_alive_);
  return G_SOURCE_REMOVE;
}

}  // namespace keymoor::platform::gtk
