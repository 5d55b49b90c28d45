#include "bridge/dispatch/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace keymoor::bridge {
namespace {

TEST(WorkerPool, RunsEveryTaskOnceOffTheSubmittingThread) {
  constexpr int kSubmitters = 4;
  constexpr int kTasksEach = 250;
  std::atomic<int> runs{0};
  std::atomic<bool> ran_on_submitter{false};
  {
    WorkerPool pool(2);
    std::vector<std::jthread> submitters;
    for (int s = 0; s < kSubmitters; ++s) {
      submitters.emplace_back([&] {
        const auto submitter = std::this_thread::get_id();
        for (int i = 0; i < kTasksEach; ++i) {
          Status submitted = pool.submit([&, submitter] {
            if (std::this_thread::get_id() == submitter) ran_on_submitter = true;
            ++runs;
          });
          EXPECT_TRUE(submitted.has_value());
        }
      });
    }
  }  // submitters join, then the pool finishes the queue and joins
  EXPECT_EQ(runs.load(), kSubmitters * kTasksEach);
  EXPECT_FALSE(ran_on_submitter.load());
}

TEST(WorkerPool, TwoTasksRunAtTheSameTime) {
  // Each task waits for the other to start, so this finishes only with two workers.
  std::promise<void> first_started, second_started;
  std::future<void> first = first_started.get_future();
  std::future<void> second = second_started.get_future();
  std::promise<bool> both;
  WorkerPool pool(2);  // declared last: joined before the promises go
  ASSERT_TRUE(pool.submit([&] {
                    first_started.set_value();
                    both.set_value(second.wait_for(std::chrono::seconds(30)) ==
                                   std::future_status::ready);
                  })
                  .has_value());
  ASSERT_TRUE(pool.submit([&] {
                    second_started.set_value();
                    first.wait();
                  })
                  .has_value());
  EXPECT_TRUE(both.get_future().get());
}

TEST(WorkerPool, ShutdownRunsQueuedTasksThenRefusesNewOnes) {
  WorkerPool pool(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> runs{0};
  // The first task holds the only worker, so the others are still queued at shutdown.
  ASSERT_TRUE(pool.submit([released, &runs] {
                    released.wait();
                    ++runs;
                  })
                  .has_value());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(pool.submit([&runs] { ++runs; }).has_value());

  std::jthread stopper([&] { pool.shutdown(); });
  // Once shutdown has begun, submissions fail with the text the caller replies with; those
  // accepted before it still run.
  int accepted = 0;
  std::atomic<int> accepted_runs{0};
  Status refused;
  while ((refused = pool.submit([&accepted_runs] { ++accepted_runs; }))) {
    ++accepted;
    std::this_thread::yield();
  }
  EXPECT_EQ(refused.error().message, "the worker pool has shut down");
  release.set_value();
  stopper.join();

  EXPECT_EQ(runs.load(), 6);
  EXPECT_EQ(accepted_runs.load(), accepted);
  Status late = pool.submit([&runs] { runs += 100; });
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().message, "the worker pool has shut down");
  pool.shutdown();  // a second shutdown does nothing
  EXPECT_EQ(runs.load(), 6);
}

}  // namespace
}  // namespace keymoor::bridge
