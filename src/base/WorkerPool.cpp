#include "base/WorkerPool.h"

#include <system_error>
#include <vector>

namespace orv {

WorkerPool::~WorkerPool() { StopPool(); }

bool WorkerPool::StartPool(int worker_count) {
  ORV_ASSERT(owner_.IsCurrent(), "StartPool is called by the pool's owner");
  StopPool();
  std::lock_guard<std::mutex> life(lifecycle_lock_);
  std::lock_guard<std::mutex> lock(worker_lock_);
  cap_ = worker_count > 0 ? static_cast<size_t>(worker_count) : 0;
  started_ = cap_ > 0;
  // One worker at once: a system that cannot give the pool any thread is found here, not
  // by a job that would wait for ever.
  if (started_) StartWorker(false);
  started_ = !workers_.empty();
  return started_;
}

void WorkerPool::StopPool() {
  ORV_ASSERT(owner_.IsCurrent(), "StopPool is called by the pool's owner");
  std::lock_guard<std::mutex> life(lifecycle_lock_);
  std::map<std::thread::id, std::unique_ptr<Worker>> taken;
  {
    // From here on a queued job starts no worker: the ones taken are all there will be.
    std::lock_guard<std::mutex> lock(worker_lock_);
    started_ = false;
    taken.swap(workers_);
  }
  for (auto& [id, worker] : taken) {
    std::lock_guard<std::mutex> lock(worker->mutex);
    worker->stop = true;
    worker->cv.notify_one();
  }
  for (auto& [id, worker] : taken) {
    if (worker->thread.joinable()) worker->thread.join();
  }
  DropJobs();
}

void WorkerPool::StartWorker(bool woken) {
  auto worker = std::make_unique<Worker>();
  worker->wake = woken;  // for the job just queued
  Worker* raw = worker.get();
  // The worker looks itself up under the worker lock before it waits; the caller holds the
  // lock while it is inserted, so it can never find itself missing.
  try {
    raw->thread = std::thread(&WorkerPool::WorkerMain, this, raw);
  } catch (const std::system_error&) {
    return;  // the job waits for another worker
  }
  workers_.emplace(raw->thread.get_id(), std::move(worker));
}

void WorkerPool::DropJobs() {
  std::deque<JobPtr> dropped;
  {
    std::lock_guard<std::mutex> lock(job_lock_);
    dropped.swap(jobs_);
  }
  // `dropped` releases the data of every job that never ran, outside the lock.
}

void WorkerPool::QueueJob(JobFn fn, void* data, ReleaseFn release) {
  Queue(std::make_unique<RawJob>(fn, data, release));
}

void WorkerPool::Queue(JobPtr job) {
  {
    std::lock_guard<std::mutex> lock(job_lock_);
    jobs_.push_back(std::move(job));
  }
  std::lock_guard<std::mutex> lock(worker_lock_);
  for (auto& [id, worker] : workers_) {
    std::lock_guard<std::mutex> wl(worker->mutex);
    if (!worker->wake) {
      worker->wake = true;
      worker->cv.notify_one();
      return;
    }
  }
  // Every worker is busy: one more takes the job, up to the cap; at the cap, one of the
  // busy ones takes it when it next looks at the list.
  if (started_ && workers_.size() < cap_) StartWorker(true);
}

bool WorkerPool::IsPoolIdle() {
  {
    std::lock_guard<std::mutex> lock(job_lock_);
    if (!jobs_.empty()) return false;
  }
  std::lock_guard<std::mutex> lock(worker_lock_);
  for (auto& [id, worker] : workers_) {
    std::lock_guard<std::mutex> wl(worker->mutex);
    if (worker->wake) return false;
  }
  return true;
}

size_t WorkerPool::QueuedJobCount() {
  std::lock_guard<std::mutex> lock(job_lock_);
  return jobs_.size();
}

size_t WorkerPool::WorkerCount() {
  std::lock_guard<std::mutex> lock(worker_lock_);
  return workers_.size();
}

WorkerPool::JobPtr WorkerPool::TakeJob() {
  std::lock_guard<std::mutex> lock(job_lock_);
  if (jobs_.empty()) return nullptr;
  JobPtr job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

void WorkerPool::WorkerMain(Worker* self) {
  {
    // Start-up look-up: wait until the worker is in the table (its creator holds the lock).
    std::lock_guard<std::mutex> lock(worker_lock_);
  }
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(self->mutex);
      self->cv.wait(lock, [self] { return self->stop || self->wake; });
      if (self->stop) return;
    }
    if (JobPtr job = TakeJob()) {
      job->Run();  // outside every lock; the wake flag stays set
      continue;
    }
    // The list was empty: clear the wake flag, unless a job arrived meanwhile.
    std::lock_guard<std::mutex> lock(self->mutex);
    std::lock_guard<std::mutex> jl(job_lock_);
    if (jobs_.empty()) self->wake = false;
  }
}

}  // namespace orv
