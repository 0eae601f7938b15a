#pragma once
// A fixed set of 128 threads that run small jobs in the order they were queued.
//
// A job is a function and one data pointer; the function owns the data and releases it
// before it returns. A job dropped without running (by StartPool or StopPool) has its data
// released by the job's release function, when it has one.
//
// Threads and locks:
// - StartPool, StopPool and destruction are called by the pool's owner (the UI thread, or
//   the discovery engine's caller). StopPool waits, without a time-out, for running jobs.
// - QueueJob and IsPoolIdle may be called from any thread, jobs included.
// - job_lock_ guards jobs_; worker_lock_ guards workers_. The two are never held together.
// - A worker's wake flag is guarded by that worker's own mutex; a worker that is running a
//   job keeps its wake flag set, so it counts as busy until it finds the job list empty.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace orv {

class WorkerPool {
 public:
  using JobFn = int (*)(void* data);
  using ReleaseFn = void (*)(void* data);

  static constexpr int kWorkerCount = 128;

  WorkerPool() = default;
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Stops the pool (dropping queued jobs), then starts the workers. True if at least one runs.
  bool StartPool(int worker_count = kWorkerCount);
  // Ends every worker (running jobs finish first) and drops every queued job.
  void StopPool();
  // Never fails; the job runs on some worker in list order (once the pool is started).
  void QueueJob(JobFn fn, void* data, ReleaseFn release = nullptr);
  // Typed form: the pool owns `data` until the job function takes it over.
  template <typename T>
  void QueueJob(int (*fn)(T*), std::unique_ptr<T> data) {
    QueueJob(reinterpret_cast<JobFn>(reinterpret_cast<void*>(fn)), data.release(),
             [](void* p) { delete static_cast<T*>(p); });
  }
  bool IsPoolIdle();
  // Drops every queued job (released as StopPool does) and leaves the workers running;
  // jobs already running go on. Any thread.
  void DropQueuedJobs() { DropJobs(); }
  size_t QueuedJobCount();
  size_t WorkerCount();

 private:
  struct Job {
    JobFn fn;
    void* data;
    ReleaseFn release;
  };
  struct Worker {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable cv;
    bool wake = false;
    bool stop = false;
  };

  void WorkerMain(Worker* self);
  bool TakeJob(Job* job);
  void DropJobs();

  std::mutex worker_lock_;
  std::map<std::thread::id, std::unique_ptr<Worker>> workers_;
  std::mutex job_lock_;
  std::deque<Job> jobs_;
  // Serialises StartPool/StopPool against each other.
  std::mutex lifecycle_lock_;
};

}  // namespace orv
