#include "base/WorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace orv {
namespace {

using namespace std::chrono_literals;

// Shared state of the jobs of one test.
struct Board {
  std::mutex m;
  std::condition_variable cv;
  std::vector<int> started;
  int running = 0;
  int peak = 0;
  int finished = 0;
  bool release = false;  // jobs hold until released
};

struct BoardJob {
  Board* board;
  int index;
  std::atomic<int>* released_count = nullptr;
};

int RunBoardJob(BoardJob* job) {
  Board& b = *job->board;
  {
    std::unique_lock<std::mutex> lock(b.m);
    b.started.push_back(job->index);
    b.peak = std::max(b.peak, ++b.running);
    b.cv.notify_all();
    b.cv.wait(lock, [&] { return b.release; });
    --b.running;
    ++b.finished;
    b.cv.notify_all();
  }
  delete job;
  return 0;
}

template <typename Pred>
bool WaitFor(Board& b, Pred pred, std::chrono::milliseconds limit = 10s) {
  std::unique_lock<std::mutex> lock(b.m);
  return b.cv.wait_for(lock, limit, [&] { return pred(); });
}

TEST(WorkerPool, RunsAllJobsInOrderAtMost128AtOnce) {
  WorkerPool pool;
  ASSERT_TRUE(pool.StartPool());
  EXPECT_EQ(pool.WorkerCount(), 1u);  // one before the first job
  Board b;
  for (int i = 0; i < 200; ++i) pool.QueueJob(&RunBoardJob, std::make_unique<BoardJob>(BoardJob{&b, i}));
  ASSERT_TRUE(WaitFor(b, [&] { return b.running == 128; }));
  std::this_thread::sleep_for(50ms);  // give a 129th job the chance to start, were it possible
  EXPECT_EQ(pool.WorkerCount(), 128u);
  {
    std::lock_guard<std::mutex> lock(b.m);
    EXPECT_EQ(b.running, 128);
    // The first 128 jobs of the list are the ones running.
    std::vector<int> first(b.started.begin(), b.started.end());
    std::sort(first.begin(), first.end());
    for (int i = 0; i < 128; ++i) EXPECT_EQ(first[i], i);
    b.release = true;
    b.cv.notify_all();
  }
  ASSERT_TRUE(WaitFor(b, [&] { return b.finished == 200; }));
  EXPECT_EQ(b.peak, 128);
}

// Threads of this process, as the kernel lists them.
size_t ThreadCount() {
  return static_cast<size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

// The count before a test's pool: taken once a thread has been made and joined, so that a
// runtime's own helper thread (ThreadSanitizer starts one with the first thread) is
// already in it.
size_t ThreadCountBeforePool() {
  std::thread([] {}).join();
  return ThreadCount();
}

// Threads start as the work needs them: one for a started pool (so that a system without
// threads to give is found at once), and it serves jobs that come one after another; one
// more for each job that finds every worker busy; StopPool ends them all.
TEST(WorkerPool, StartsAWorkerOnlyWhenNoneIsIdle) {
  const size_t before = ThreadCountBeforePool();
  WorkerPool pool;
  ASSERT_TRUE(pool.StartPool());
  EXPECT_EQ(pool.WorkerCount(), 1u);
  EXPECT_EQ(ThreadCount(), before + 1);

  Board one_by_one;
  one_by_one.release = true;
  for (int i = 0; i < 20; ++i) {
    pool.QueueJob(&RunBoardJob, std::make_unique<BoardJob>(BoardJob{&one_by_one, i}));
    ASSERT_TRUE(WaitFor(one_by_one, [&] { return one_by_one.finished == i + 1; }));
    // The worker is idle again once it has found the list empty.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!pool.IsPoolIdle() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(pool.WorkerCount(), 1u);

  Board held;
  for (int i = 0; i < 5; ++i) pool.QueueJob(&RunBoardJob, std::make_unique<BoardJob>(BoardJob{&held, i}));
  ASSERT_TRUE(WaitFor(held, [&] { return held.running == 5; }));
  EXPECT_EQ(pool.WorkerCount(), 5u);
  EXPECT_EQ(ThreadCount(), before + 5);
  {
    std::lock_guard<std::mutex> lock(held.m);
    held.release = true;
    held.cv.notify_all();
  }
  pool.StopPool();
  EXPECT_EQ(held.finished, 5);
  EXPECT_EQ(pool.WorkerCount(), 0u);
  EXPECT_EQ(ThreadCount(), before);
}

// Jobs that queue jobs (and so start workers) while the owner stops the pool: the cap
// holds, every worker is joined, and every job either ran or was released, exactly once.
TEST(WorkerPool, StopWhileJobsStartWorkersJoinsThemAll) {
  const size_t before = ThreadCountBeforePool();
  struct Tally {
    std::atomic<int> created{0};
    std::atomic<int> ran{0};
    std::atomic<int> gone{0};  // deleted, by the job or by the pool
    std::atomic<size_t> peak_threads{0};
  };
  struct Spawn {
    WorkerPool* pool;
    Tally* tally;
    int depth;
    ~Spawn() { ++tally->gone; }
  };
  static int (*fork)(Spawn*) = nullptr;
  fork = [](Spawn* s) -> int {
    ++s->tally->ran;
    const size_t now = ThreadCount();
    size_t peak = s->tally->peak_threads;
    while (now > peak && !s->tally->peak_threads.compare_exchange_weak(peak, now)) {
    }
    if (s->depth > 0)
      for (int i = 0; i < 2; ++i) {
        ++s->tally->created;
        s->pool->QueueJob(fork, std::unique_ptr<Spawn>(new Spawn{s->pool, s->tally, s->depth - 1}));
      }
    delete s;
    return 0;
  };
  for (int round = 0; round < 20; ++round) {
    Tally tally;
    {
      WorkerPool pool;
      ASSERT_TRUE(pool.StartPool(8));
      ++tally.created;
      pool.QueueJob(fork, std::unique_ptr<Spawn>(new Spawn{&pool, &tally, 12}));
      // Stop once the jobs are spreading, a little later each round.
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (tally.ran == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      ASSERT_GE(tally.ran.load(), 1) << round;
      std::this_thread::sleep_for(std::chrono::microseconds(250 * (round % 5)));
      pool.StopPool();
      EXPECT_EQ(pool.WorkerCount(), 0u) << round;
      EXPECT_EQ(ThreadCount(), before) << round;
      EXPECT_EQ(pool.QueuedJobCount(), 0u) << round;
    }
    EXPECT_EQ(tally.gone.load(), tally.created.load()) << round;
    EXPECT_LE(tally.peak_threads.load(), before + 8) << round;
  }
}

TEST(WorkerPool, OneWorkerRunsJobsInTheOrderQueued) {
  WorkerPool pool;
  ASSERT_TRUE(pool.StartPool(1));
  Board b;
  b.release = true;
  for (int i = 0; i < 50; ++i) pool.QueueJob(&RunBoardJob, std::make_unique<BoardJob>(BoardJob{&b, i}));
  ASSERT_TRUE(WaitFor(b, [&] { return b.finished == 50; }));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(b.started[i], i) << i;
}

TEST(WorkerPool, IdleOnlyAfterTheLastJobHasEnded) {
  WorkerPool pool;
  ASSERT_TRUE(pool.StartPool(4));
  EXPECT_TRUE(pool.IsPoolIdle());
  Board b;
  pool.QueueJob(&RunBoardJob, std::make_unique<BoardJob>(BoardJob{&b, 0}));
  EXPECT_FALSE(pool.IsPoolIdle());  // queued
  ASSERT_TRUE(WaitFor(b, [&] { return b.running == 1; }));
  EXPECT_FALSE(pool.IsPoolIdle());  // running
  {
    std::lock_guard<std::mutex> lock(b.m);
    b.release = true;
    b.cv.notify_all();
  }
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!pool.IsPoolIdle() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(pool.IsPoolIdle());
  std::lock_guard<std::mutex> lock(b.m);
  EXPECT_EQ(b.finished, 1);
}

std::atomic<int> g_dropped{0};

TEST(WorkerPool, StartDropsJobsQueuedWhileStoppedAndReleasesTheirData) {
  WorkerPool pool;
  struct Counted {
    ~Counted() { ++g_dropped; }
  };
  g_dropped = 0;
  auto run = [](Counted*) -> int {
    ADD_FAILURE() << "a dropped job ran";
    return 0;
  };
  for (int i = 0; i < 5; ++i) pool.QueueJob(+run, std::make_unique<Counted>());
  EXPECT_FALSE(pool.IsPoolIdle());
  ASSERT_TRUE(pool.StartPool(2));
  EXPECT_EQ(g_dropped, 5);
  EXPECT_TRUE(pool.IsPoolIdle());
}

TEST(WorkerPool, StopWaitsForARunningJob) {
  WorkerPool pool;
  ASSERT_TRUE(pool.StartPool(2));
  Board b;
  pool.QueueJob(&RunBoardJob, std::make_unique<BoardJob>(BoardJob{&b, 0}));
  ASSERT_TRUE(WaitFor(b, [&] { return b.running == 1; }));
  std::thread releaser([&] {
    std::this_thread::sleep_for(200ms);
    std::lock_guard<std::mutex> lock(b.m);
    b.release = true;
    b.cv.notify_all();
  });
  pool.StopPool();
  {
    std::lock_guard<std::mutex> lock(b.m);
    EXPECT_EQ(b.finished, 1);  // StopPool returned only after the job had finished
  }
  releaser.join();
  EXPECT_EQ(pool.WorkerCount(), 0u);
}

TEST(WorkerPool, JobsMayQueueFurtherJobs) {
  WorkerPool pool;
  ASSERT_TRUE(pool.StartPool(3));
  struct Chain {
    WorkerPool* pool;
    std::atomic<int>* count;
    int left;
  };
  std::atomic<int> count{0};
  static int (*step)(Chain*) = nullptr;
  step = [](Chain* c) -> int {
    ++*c->count;
    if (c->left > 0) c->pool->QueueJob(step, std::make_unique<Chain>(Chain{c->pool, c->count, c->left - 1}));
    delete c;
    return 0;
  };
  pool.QueueJob(step, std::make_unique<Chain>(Chain{&pool, &count, 9}));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while ((count < 10 || !pool.IsPoolIdle()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(count, 10);
}

}  // namespace
}  // namespace orv
