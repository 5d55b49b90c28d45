// The main thread's task queue as workers use it: posts from several threads at once, a close
// racing the posts, and the queue kept alive by its own wake-up. Run under ThreadSanitizer too.
#include "platform/linux/loop/main_queue.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace keymoor::platform::gtk {
namespace {

// Runs the default context's sources until `done()` holds or a few seconds have passed.
template <class Done>
bool run_until(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

// Drains whatever an earlier case left behind.
void settle() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(MainQueue, TasksPostedFromManyThreadsRunOnTheMainThreadEachThreadsInItsOrder) {
  constexpr int kThreads = 4;
  constexpr int kTasksEach = 2500;
  auto queue = MainQueue::create();
  const std::thread::id main_thread = std::this_thread::get_id();
  // Touched on the main thread only, by the tasks themselves.
  std::vector<int> next(kThreads, 0);
  int out_of_order = 0;
  int off_main = 0;
  std::atomic<int> refused{0};
  int ran = 0;

  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kTasksEach; ++i) {
        const bool posted = queue->post([&, t, i] {
          if (std::this_thread::get_id() != main_thread) ++off_main;
          if (next[t] != i) ++out_of_order;
          next[t] = i + 1;
          ++ran;
        });
        if (!posted) ++refused;
      }
    });
  }
  // The loop runs while the posters post, as it does in the program.
  EXPECT_TRUE(run_until([&] { return ran == kThreads * kTasksEach; }));
  for (std::thread& poster : posters) poster.join();
  settle();
  EXPECT_EQ(ran, kThreads * kTasksEach);
  EXPECT_EQ(out_of_order, 0);
  EXPECT_EQ(off_main, 0);
  EXPECT_EQ(refused.load(), 0);
}

TEST(MainQueue, ACloseRacingThePostsRefusesLaterPostsAndReleasesWhatItDropped) {
  auto queue = MainQueue::create();
  auto capture = std::make_shared<int>(0);
  std::atomic<int> accepted{0};
  std::atomic<int> refused{0};
  std::atomic<bool> closed{false};
  int ran = 0;
  int ran_after_close = 0;

  std::thread poster([&] {
    for (int i = 0; i < 20000; ++i) {
      if (queue->post([&, capture] {
            if (closed) ++ran_after_close;
            ++ran;
          })) {
        ++accepted;
      } else {
        ++refused;
      }
    }
  });
  std::atomic<bool> closer_done{false};
  std::thread closer([&] {
    while (accepted.load() < 1000) std::this_thread::yield();
    queue->close();
    closed = true;
    closer_done = true;
  });
  // The loop runs tasks while they are posted and while the close comes.
  EXPECT_TRUE(run_until([&] { return closer_done.load(); }));
  closer.join();
  poster.join();
  settle();

  EXPECT_FALSE(queue->post([] {}));
  EXPECT_GT(refused.load(), 0);
  EXPECT_LE(ran, accepted.load());
  // At most the one task that the loop had taken when the close came.
  EXPECT_LE(ran_after_close, 1);
  // Every task that was dropped has let go of what it held.
  EXPECT_EQ(capture.use_count(), 1);
}

TEST(MainQueue, APostedTaskRunsEvenWhenNobodyElseHoldsTheQueue) {
  std::weak_ptr<MainQueue> watched;
  bool ran = false;
  {
    auto queue = MainQueue::create();
    watched = queue;
    std::thread([queue = std::move(queue), &ran]() mutable {
      (void)queue->post([&ran] { ran = true; });
      queue.reset();
    }).join();
  }
  EXPECT_FALSE(watched.expired());  // the waiting wake-up holds it
  EXPECT_TRUE(run_until([&] { return ran; }));
  settle();
  EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace keymoor::platform::gtk
