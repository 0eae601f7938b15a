#pragma once
// One batch of device commands: a command (and, when asked, the check after it) for each
// camera of a selection, run side by side on a command pool that the batch owns, all at
// once or in waves (at most so many at a time, and none started after so many failures). It makes
// the jobs, collects each camera's result, check finding and command log, counts them, and
// tells a BatchObserver as things happen. The windows show what it tells, the command-line
// tool waits for the end and prints, the lab tests read the outcomes: each words the same
// run its own way.
//
// Threads and ownership:
// - The owner is the thread that made the run (the UI thread, the CLI's main thread, a
//   test). Start, Wait and destruction are the owner's alone (checked); Cancel, Ended,
//   Pending and the readers may be called from any thread, observer calls included.
// - Every BatchObserver call comes on one of the run's pool workers, never on the owner's
//   thread, and never under a lock of the run. A camera's calls come in the order of its
//   job's events; calls of different cameras interleave. BatchEnded comes exactly once for a
//   run that started, after every camera's last call. An observer must not block on the
//   owner's thread (a window posts, queued, to its own thread and returns).
// - Waves: a job beyond BatchPlan::max_parallel waits in the run (waiting_) and is queued on
//   the pool by the worker whose job has just returned. Once the failure limit is reached,
//   a job that begins sends nothing and its camera's one call is CameraResult with
//   kNotStarted (no CameraStarted before it).
// - lock_ guards the outcomes, the counts and the end flags. The plan, the camera list and
//   the slots are fixed once Start returns and read without it.
// - The run never writes a record, and its jobs never read one: each job works on its own
//   copy, made when the run starts. What a job found (an address change, a check finding)
//   goes to the observer with the session's record, which the observer writes on the
//   thread that reads the records, and stays in the camera's outcome.
// - Destruction while jobs run: the destructor cancels the run (every exchange and check
//   ends at once, queued jobs end as soon as they begin), waits until BatchEnded has
//   returned, then joins the workers. So the observer, the records and the plan's data
//   must outlive the run, and a run must never be destroyed from an observer call (that
//   worker would wait for itself: the owner check catches it).
// - The change log: every camera's result, with its check, is handed to the session's
//   ChangeRecorder (when it has one) on the worker that reports it, before the observer
//   hears it; a record that could not be kept fails nothing, and the summary names the
//   first such failure.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Contract.h"
#include "base/WorkerPool.h"
#include "model/CameraRecord.h"
#include "ops/CameraSession.h"
#include "ops/CommandCheck.h"
#include "ops/DeviceCommands.h"
#include "ops/NewPasswords.h"
#include "protocols/vendor/Datagrams.h"

namespace orv {

// What a batch does; the run keeps its own copy, so the caller's may go at once.
struct BatchPlan {
  CommandKind kind = CommandKind::Reboot;
  std::vector<uint8_t> firmware;  // FirmwareUpdate: the whole image, shared by every job
  std::string http_path;          // HttpCommand: the path and query as typed
  // SetIp: the k-th camera gets first_address + k (host order, wrapping at 2^32).
  Addressing addressing = Addressing::Static;
  uint32_t first_address = 0;  // host byte order
  uint32_t mask = 0;           // network byte order
  uint32_t gateway = 0;        // network byte order
  // SetIp from an address plan: each camera's own settings, one for each camera Start is
  // given that is not null, in that order; when empty, the rule above holds.
  std::vector<AddressSetting> settings;
  // SetIp: the setting of the camera at `index` of the selection, by the rules above.
  AddressSetting SettingFor(size_t index) const;
  TimeSetting time;    // SetTime: the PC's UTC time, or NTP servers (checked)
  bool check = false;  // check each change after a success (kinds with a check)
  CheckLimits check_limits;
  // Waves. At most this many commands run at a time; the others wait, in the selection's
  // order, until one has returned. 0: every job is queued at once (the pool's workers take
  // them as they come), as a batch always ran.
  size_t max_parallel = 0;
  // Once this many cameras have failed, no command starts any more: those under way finish,
  // and every camera not started yet gets kNotStarted. A camera has failed when its result
  // is no success, or when its check did not see the change (OutcomeAsAsked: an upload that
  // did not report the new firmware is a failed wave, and so is a check stopped before it
  // saw it). 0: never stop.
  size_t stop_after_failures = 0;
  // SetPassword: the account and the new passwords (one for all, or one per camera of
  // Start's list in order, null entries left out); always checked. The run's copy is wiped
  // when its last job returns, before BatchEnded: read it nowhere but in the jobs.
  PasswordPlan password;
  // What each job runs. A stand-in (tests) keeps RunCommandJob's contract: it owns and
  // frees the job and reports through job->receiver, its result last.
  int (*job_body)(CommandJob* job) = &RunCommandJob;
};

// What one camera's job told.
struct BatchCameraOutcome {
  bool reported = false;                        // its result arrived
  CommandResult result = CommandResult::kFail;  // as CommandReceiver::CommandFinished
  std::optional<AddressChange> moved;
  std::optional<CheckResult> check;
  std::string log;  // HttpCommand: the command log, whole
};

struct BatchSummary {
  CommandKind kind = CommandKind::Reboot;
  size_t cameras = 0;
  size_t reported = 0;
  size_t succeeded = 0;  // CommandSucceeded
  size_t unauthorized = 0;
  size_t basic_refused = 0;  // kBasicRefused: waiting for the user's word on Basic
  size_t not_started = 0;    // kNotStarted: after the failure limit
  CheckCounts checks{};
  bool cancelled = false;
  bool stopped = false;  // the failure limit was reached (BatchPlan::stop_after_failures)
  // Why the change log could not keep a camera's record (the first such reason); empty when
  // every record was kept, or the session records none.
  std::string change_log_error;
};

// Who hears a batch. Every call comes on a pool worker (see above); `index` is the camera's
// place in the run's camera list, `camera` the record the job works on.
class BatchObserver {
 public:
  virtual ~BatchObserver() = default;
  // The job began.
  virtual void CameraStarted(size_t index, CameraRecord* camera);
  // FirmwareUpdate: the share of the image sent, 0 to 100, told when it changes.
  virtual void CameraProgress(size_t index, CameraRecord* camera, int percent);
  // An acknowledged set-IP by datagram or over ONVIF; comes before the camera's result.
  virtual void CameraMoved(size_t index, CameraRecord* camera, const AddressChange& change);
  // A checking job: its command succeeded with `result` and the check begins.
  virtual void CheckStarted(size_t index, CameraRecord* camera, CommandResult result);
  // What the check found; the camera's result follows.
  virtual void CheckFound(size_t index, CameraRecord* camera, const CheckResult& check);
  // The camera's last call: its result and, for HttpCommand, its log. A camera that a
  // stopped batch never started gets kNotStarted, and this is its only call.
  virtual void CameraResult(size_t index, CameraRecord* camera, CommandResult result, const std::string& log);
  // Every job has returned.
  virtual void BatchEnded(const BatchSummary& summary);
};

class BatchRun {
 public:
  // A batch on `session`'s cameras, with its credentials and authentication table; the
  // session must outlive the run. `observer` may be null (the owner then reads the outcomes
  // after Wait).
  BatchRun(CameraSession& session, BatchPlan plan, BatchObserver* observer);
  ~BatchRun();
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  // Starts one job per camera of `cameras` (null entries are left out), once per run.
  // False when there is no camera or no worker could start: then nothing ever runs and no
  // call comes. Observer calls may come before it returns.
  bool Start(const std::vector<CameraRecord*>& cameras);
  // Every exchange and check of the run ends at once and fails; a job still queued ends as
  // soon as it begins. Each camera still reports, and the batch ends as usual.
  void Cancel();
  // Every check of the run ends at once and reads "not checked" (a check still to come
  // too); the commands go on. The batch ends with what is known.
  void StopChecks();
  bool ChecksStopped() const { return stop_checks_.load(); }
  // Blocks until BatchEnded has returned (at once when the run never started).
  void Wait();
  // As Wait, for at most `limit`; false when the run has not ended by then.
  bool Wait(std::chrono::milliseconds limit);

  bool Ended() const;
  // Cameras whose result has not arrived yet.
  size_t Pending() const;
  const BatchPlan& Plan() const { return plan_; }
  const std::vector<CameraRecord*>& Cameras() const { return cameras_; }
  BatchCameraOutcome Outcome(size_t index) const;
  BatchSummary Summary() const;

 private:
  class Slot;
  struct Job {
    BatchRun* run;
    size_t index;
    std::unique_ptr<CommandJob> command;
  };
  static int RunJob(Job* job);
  bool StartsNoMore() const;
  void JobReturned();
  void Moved(size_t index, CameraRecord* camera, AddressChange change);
  void Checked(size_t index, CameraRecord* camera, CheckResult check);
  void Logged(size_t index, std::string log);
  void Finished(size_t index, CameraRecord* camera, const CameraRecord& taken, CommandResult result);
  void RecordChange(size_t index, const CameraRecord& taken, CommandResult result, const CheckResult* check);
  BatchSummary SummaryLocked() const;

  CameraSession& session_;
  // Fixed once Start returns, but for plan_.password's secrets, wiped by the last job.
  BatchPlan plan_;
  BatchObserver* const observer_;
  ThreadOwner owner_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> stop_checks_{false};  // raised by StopChecks and by Cancel
  bool started_ = false;                  // owner thread
  std::vector<CameraRecord*> cameras_;    // fixed by Start
  // The session's references to those cameras, fixed by Start: a new discovery may clear
  // the session's list while the run works on them; they go with the run.
  std::vector<std::shared_ptr<CameraRecord>> held_;
  std::vector<std::unique_ptr<Slot>> slots_;  // one per camera, the jobs' receivers

  mutable std::mutex lock_;
  std::condition_variable ended_cv_;
  std::vector<BatchCameraOutcome> outcomes_;   // lock_
  size_t running_ = 0;                         // lock_: jobs that have not returned, waiting ones too
  size_t reported_ = 0;                        // lock_
  std::vector<std::unique_ptr<Job>> waiting_;  // lock_: beyond max_parallel, in order
  size_t next_waiting_ = 0;                    // lock_: the first of waiting_ not queued yet
  size_t failures_ = 0;                        // lock_: cameras that failed (see BatchPlan)
  bool stopping_ = false;                      // lock_: failures_ reached stop_after_failures
  bool ended_ = false;                         // lock_: BatchEnded has returned
  std::string change_log_error_;               // lock_: the first record not kept

  // FirmwareUpdate: the image's SHA-256 for the change log, made by the first camera's
  // worker that records (off the owner's thread: an image may be large).
  std::once_flag sha256_once_;
  std::string firmware_sha256_;

  WorkerPool pool_;  // stopped (joined) by the destructor before anything above goes
};

}  // namespace orv
