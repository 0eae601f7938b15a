#include "ops/BatchRun.h"

#include <algorithm>
#include <utility>

#include "base/Ipv4.h"
#include "ops/ChangeLog.h"
#include "ops/FirmwareImage.h"

namespace orv {

AddressSetting BatchPlan::SettingFor(size_t index) const {
  if (index < settings.size()) return settings[index];
  return {addressing, HostToNet(first_address + static_cast<uint32_t>(index)), mask, gateway};
}

void BatchObserver::CameraStarted(size_t, CameraRecord*) {}
void BatchObserver::CameraProgress(size_t, CameraRecord*, int) {}
void BatchObserver::CameraMoved(size_t, CameraRecord*, const AddressChange&) {}
void BatchObserver::CheckStarted(size_t, CameraRecord*, CommandResult) {}
void BatchObserver::CheckFound(size_t, CameraRecord*, const CheckResult&) {}
void BatchObserver::CameraResult(size_t, CameraRecord*, CommandResult, const std::string&) {}
void BatchObserver::BatchEnded(const BatchSummary&) {}

// One camera's receiver: the job reports here, and the run knows which camera it is
// without looking the record up.
class BatchRun::Slot final : public CommandReceiver, public CommandLogReceiver {
 public:
  Slot(BatchRun* run, size_t index) : run_(run), index_(index) {}

  // The job reports on its own copy; the observer hears of the session's record, which the
  // run holds.
  void CommandStarted(const CameraRecord&) override {
    if (run_->observer_) run_->observer_->CameraStarted(index_, Camera());
  }
  void CommandFinished(const CameraRecord& taken, CommandResult result) override {
    run_->Finished(index_, Camera(), taken, result);
  }
  void CommandProgress(const CameraRecord&, int percent) override {
    if (run_->observer_) run_->observer_->CameraProgress(index_, Camera(), percent);
  }
  void CheckStarted(const CameraRecord&, CommandResult result) override {
    if (run_->observer_) run_->observer_->CheckStarted(index_, Camera(), result);
  }
  // Both are kept and handed on, never written into the record here (see the header).
  void AddressChanged(const CameraRecord&, AddressChange change) override { run_->Moved(index_, Camera(), change); }
  void CheckFinished(const CameraRecord&, CheckResult check) override {
    run_->Checked(index_, Camera(), std::move(check));
  }
  void CommandLog(std::string log) override { run_->Logged(index_, std::move(log)); }

 private:
  CameraRecord* Camera() const { return run_->cameras_[index_]; }

  BatchRun* const run_;
  const size_t index_;
};

BatchRun::BatchRun(CameraSession& session, BatchPlan plan, BatchObserver* observer)
    : session_(session), plan_(std::move(plan)), observer_(observer) {}

BatchRun::~BatchRun() {
  ORV_ASSERT(owner_.IsCurrent(), "a batch run is destroyed by its owner, never from its own workers");
  if (started_) {
    Cancel();
    Wait();
  }
  pool_.StopPool();
  plan_.password.Wipe();  // a run that never started
}

bool BatchRun::Start(const std::vector<CameraRecord*>& cameras) {
  ORV_ASSERT(owner_.IsCurrent(), "a batch run is started by its owner");
  ORV_ASSERT(!started_, "a batch run starts once");
  std::vector<CameraRecord*> chosen;
  for (CameraRecord* camera : cameras)
    if (camera) chosen.push_back(camera);
  if (chosen.empty()) return false;

  held_ = session_.Cameras().Hold(chosen);
  CommandBatch batch;
  batch.kind = plan_.kind;
  batch.credentials = &session_.Credentials();
  batch.auth_cache = &session_.Auth();
  batch.known_cameras = &session_.KnownKeys();
  batch.https_first = session_.HttpsFirst();
  batch.cancel = &cancel_;
  batch.stop_check = &stop_checks_;
  batch.check = plan_.check;
  batch.check_limits = plan_.check_limits;
  if (plan_.kind == CommandKind::FirmwareUpdate) {
    batch.data = plan_.firmware.data();
    batch.data_length = static_cast<int32_t>(plan_.firmware.size());
  } else if (plan_.kind == CommandKind::HttpCommand) {
    batch.data = plan_.http_path.c_str();  // zero-terminated, as the job reads it
    batch.data_length = static_cast<int32_t>(plan_.http_path.size());
  } else if (plan_.kind == CommandKind::SetIp) {
    batch.addressing = plan_.addressing;
    batch.first_address = plan_.first_address;
    batch.mask = plan_.mask;
    batch.gateway = plan_.gateway;
    if (!plan_.settings.empty()) batch.settings = &plan_.settings;
  } else if (plan_.kind == CommandKind::SetPassword) {
    batch.password = &plan_.password;
  } else if (plan_.kind == CommandKind::SetTime) {
    batch.time = plan_.time;
  }
  std::vector<std::unique_ptr<CommandJob>> jobs = MakeCommandJobs(chosen, batch);
  ORV_ASSERT(jobs.size() == chosen.size(), "one job per camera");
  if (!pool_.StartPool()) return false;

  cameras_ = std::move(chosen);
  for (size_t i = 0; i < cameras_.size(); ++i) slots_.push_back(std::make_unique<Slot>(this, i));
  {
    std::lock_guard<std::mutex> lock(lock_);
    outcomes_.assign(cameras_.size(), BatchCameraOutcome{});
    // Counted before the first job is queued: no job may return ahead of its count.
    running_ = jobs.size();
  }
  started_ = true;
  const size_t first_wave = plan_.max_parallel == 0 ? jobs.size() : std::min(plan_.max_parallel, jobs.size());
  std::vector<std::unique_ptr<Job>> queued;
  for (size_t i = 0; i < jobs.size(); ++i) {
    jobs[i]->receiver = slots_[i].get();
    if (plan_.kind == CommandKind::HttpCommand) jobs[i]->log_receiver = slots_[i].get();
    auto job = std::make_unique<Job>(Job{this, i, std::move(jobs[i])});
    if (i < first_wave)
      queued.push_back(std::move(job));
    else
      waiting_.push_back(std::move(job));  // before any job is queued: no worker reads it yet
  }
  for (std::unique_ptr<Job>& job : queued) pool_.QueueJob(&BatchRun::RunJob, std::move(job));
  return true;
}

int BatchRun::RunJob(Job* raw) {
  std::unique_ptr<Job> job(raw);
  BatchRun* run = job->run;
  if (run->StartsNoMore())
    run->Finished(job->index, run->cameras_[job->index], job->command->camera,
                  CommandResult::kNotStarted);  // nothing sent
  else
    run->plan_.job_body(job->command.release());
  job.reset();
  run->JobReturned();
  return 0;
}

bool BatchRun::StartsNoMore() const {
  std::lock_guard<std::mutex> lock(lock_);
  return stopping_;
}

void BatchRun::JobReturned() {
  BatchSummary summary;
  {
    std::unique_lock<std::mutex> lock(lock_);
    ORV_ASSERT(running_ > 0, "a job returns once");
    if (next_waiting_ < waiting_.size()) {
      // The next of the waves takes this job's place; it still counts in running_.
      std::unique_ptr<Job> next = std::move(waiting_[next_waiting_++]);
      --running_;
      lock.unlock();
      pool_.QueueJob(&BatchRun::RunJob, std::move(next));
      return;
    }
    if (--running_ > 0) return;
    summary = SummaryLocked();
  }
  // Every job is done with the new passwords.
  plan_.password.Wipe();
  // The last job: every other worker is past its last call, so this one is the last.
  if (observer_) observer_->BatchEnded(summary);
  std::lock_guard<std::mutex> lock(lock_);
  ended_ = true;
  ended_cv_.notify_all();  // under the lock: the owner may destroy the run once it sees the flag
}

void BatchRun::Cancel() {
  cancel_ = true;
  stop_checks_ = true;
}

void BatchRun::StopChecks() { stop_checks_ = true; }

void BatchRun::Wait() {
  ORV_ASSERT(owner_.IsCurrent(), "only the owner waits for a batch run");
  if (!started_) return;
  std::unique_lock<std::mutex> lock(lock_);
  ended_cv_.wait(lock, [&] { return ended_; });
}

bool BatchRun::Wait(std::chrono::milliseconds limit) {
  ORV_ASSERT(owner_.IsCurrent(), "only the owner waits for a batch run");
  if (!started_) return true;
  std::unique_lock<std::mutex> lock(lock_);
  return ended_cv_.wait_for(lock, limit, [&] { return ended_; });
}

bool BatchRun::Ended() const {
  std::lock_guard<std::mutex> lock(lock_);
  return ended_;
}

size_t BatchRun::Pending() const {
  std::lock_guard<std::mutex> lock(lock_);
  return outcomes_.size() - reported_;
}

BatchCameraOutcome BatchRun::Outcome(size_t index) const {
  std::lock_guard<std::mutex> lock(lock_);
  return index < outcomes_.size() ? outcomes_[index] : BatchCameraOutcome{};
}

BatchSummary BatchRun::Summary() const {
  std::lock_guard<std::mutex> lock(lock_);
  return SummaryLocked();
}

BatchSummary BatchRun::SummaryLocked() const {
  BatchSummary summary;
  summary.kind = plan_.kind;
  summary.cameras = outcomes_.size();
  summary.cancelled = cancel_.load();
  summary.change_log_error = change_log_error_;
  summary.stopped = stopping_;
  for (const BatchCameraOutcome& outcome : outcomes_) {
    if (!outcome.reported) continue;
    ++summary.reported;
    if (CommandSucceeded(outcome.result)) ++summary.succeeded;
    if (outcome.result == CommandResult::kUnauthorized) ++summary.unauthorized;
    if (outcome.result == CommandResult::kBasicRefused) ++summary.basic_refused;
    if (outcome.result == CommandResult::kNotStarted) ++summary.not_started;
    if (outcome.check) ++summary.checks[static_cast<size_t>(outcome.check->outcome)];
  }
  return summary;
}

void BatchRun::Moved(size_t index, CameraRecord* camera, AddressChange change) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    outcomes_[index].moved = change;
  }
  if (observer_) observer_->CameraMoved(index, camera, change);
}

void BatchRun::Checked(size_t index, CameraRecord* camera, CheckResult check) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    outcomes_[index].check = check;
  }
  if (observer_) observer_->CheckFound(index, camera, check);
}

void BatchRun::Logged(size_t index, std::string log) {
  std::lock_guard<std::mutex> lock(lock_);
  outcomes_[index].log += log;
}

void BatchRun::Finished(size_t index, CameraRecord* camera, const CameraRecord& taken, CommandResult result) {
  std::string log;
  std::optional<CheckResult> check;
  {
    std::lock_guard<std::mutex> lock(lock_);
    BatchCameraOutcome& outcome = outcomes_[index];
    ORV_ASSERT(!outcome.reported, "a job reports its result once");
    outcome.reported = true;
    outcome.result = result;
    log = outcome.log;
    check = outcome.check;
    ++reported_;
    if (result != CommandResult::kNotStarted && !OutcomeAsAsked(result, outcome.check ? &*outcome.check : nullptr)) {
      ++failures_;
      if (plan_.stop_after_failures > 0 && failures_ >= plan_.stop_after_failures) stopping_ = true;
    }
  }
  // A camera the batch never sent its command to had no change made, nor tried.
  if (result != CommandResult::kNotStarted) RecordChange(index, taken, result, check ? &*check : nullptr);
  if (observer_) observer_->CameraResult(index, camera, result, log);
}

void BatchRun::RecordChange(size_t index, const CameraRecord& taken, CommandResult result, const CheckResult* check) {
  ChangeRecorder* recorder = session_.Changes();
  if (!recorder) return;
  if (plan_.kind == CommandKind::FirmwareUpdate)
    std::call_once(sha256_once_, [this] { firmware_sha256_ = FirmwareImageSha256(plan_.firmware); });
  std::string error;
  if (recorder->Record(BatchChange(plan_, index, taken, result, check, firmware_sha256_), error)) return;
  std::lock_guard<std::mutex> lock(lock_);
  if (change_log_error_.empty()) change_log_error_ = error.empty() ? "the change log could not be written" : error;
}

}  // namespace orv
