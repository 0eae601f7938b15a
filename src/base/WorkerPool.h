#pragma once
// Up to 128 threads that run small jobs in the order they were queued. Threads start as
// the work needs them: a started pool has none until a job is queued, and a job starts a
// new worker only when no worker is idle and fewer than the cap are running. Workers, once
// started, stay until StopPool.
//
// A job is a function and its data: the typed form `QueueJob(int (*fn)(T*), unique_ptr<T>)`
// hands the data to the function, which owns it from then on; a job dropped without
// running (by StartPool or StopPool) deletes its data. The raw form takes a void pointer
// and an optional release function for the dropped case.
//
// Threads and locks:
// - StartPool, StopPool and destruction are called by the pool's owner, the thread that
//   made the pool (the UI thread, or the discovery engine's owner); StartPool and StopPool
//   check it. StopPool waits, without a time-out, for running jobs.
// - QueueJob and IsPoolIdle may be called from any thread, jobs included. QueueJob may
//   create a worker thread, on the calling thread, with worker_lock_ held.
// - job_lock_ guards jobs_; worker_lock_ guards workers_, started_ and cap_. The two are
//   never held together.
// - Workers are created only while started_ is set and joined only by StopPool, which
//   clears started_ in the same hold of worker_lock_ in which it takes the workers: no
//   worker can be created behind it, so every worker that ever ran is joined.
// - A worker's wake flag is guarded by that worker's own mutex; a worker that is running a
//   job keeps its wake flag set, so it counts as busy until it finds the job list empty.
//   A new worker starts with its flag set, for the job that made it.
// - A job queued when no worker can be created (the system refuses threads) waits in the
//   list for a worker that a later job starts, or one that finishes its job.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "base/Contract.h"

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

  // Stops the pool (dropping queued jobs), starts one worker, and lets up to `worker_count`
  // start as jobs come. False when the cap is below one or no thread could be started
  // (then nothing ever runs).
  bool StartPool(int worker_count = kWorkerCount);
  // Ends every worker (running jobs finish first) and drops every queued job.
  void StopPool();
  // Never fails; the job runs on some worker in list order (once the pool is started).
  void QueueJob(JobFn fn, void* data, ReleaseFn release = nullptr);
  // Typed form: the pool owns `data` until the job function takes it over.
  template <typename T>
  void QueueJob(int (*fn)(T*), std::unique_ptr<T> data) {
    Queue(std::make_unique<TypedJob<T>>(fn, std::move(data)));
  }
  bool IsPoolIdle();
  // Drops every queued job (released as StopPool does) and leaves the workers running;
  // jobs already running go on. Any thread.
  void DropQueuedJobs() { DropJobs(); }
  size_t QueuedJobCount();
  // The workers started so far (none before the first job of a start).
  size_t WorkerCount();

 private:
  // A queued job. Run() hands the data to the job function; destroying a job that never
  // ran releases the data.
  class Job {
   public:
    virtual ~Job() = default;
    virtual void Run() = 0;
  };
  template <typename T>
  class TypedJob final : public Job {
   public:
    TypedJob(int (*fn)(T*), std::unique_ptr<T> data) : fn_(fn), data_(std::move(data)) {}
    void Run() override { fn_(data_.release()); }

   private:
    int (*fn_)(T*);
    std::unique_ptr<T> data_;
  };
  class RawJob final : public Job {
   public:
    RawJob(JobFn fn, void* data, ReleaseFn release) : fn_(fn), data_(data), release_(release) {}
    ~RawJob() override {
      if (data_ && release_) release_(data_);
    }
    void Run() override { fn_(std::exchange(data_, nullptr)); }

   private:
    JobFn fn_;
    void* data_;
    ReleaseFn release_;
  };
  using JobPtr = std::unique_ptr<Job>;
  struct Worker {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable cv;
    bool wake = false;
    bool stop = false;
  };

  void Queue(JobPtr job);
  // Creates a worker (`woken`: for a job just queued) and adds it to workers_; a thread
  // the system refuses is left out. worker_lock_ is held.
  void StartWorker(bool woken);
  void WorkerMain(Worker* self);
  JobPtr TakeJob();
  void DropJobs();

  std::mutex worker_lock_;
  std::map<std::thread::id, std::unique_ptr<Worker>> workers_;
  bool started_ = false;  // between StartPool and StopPool: new workers may be created
  size_t cap_ = 0;
  std::mutex job_lock_;
  std::deque<JobPtr> jobs_;
  // Serialises StartPool/StopPool against each other.
  std::mutex lifecycle_lock_;
  ThreadOwner owner_;
};

}  // namespace orv
