#pragma once
// Device commands: one action on one camera, run as a job on the command pool. Each job
// works on its own copy of the camera's record, resolves the camera into a DeviceTarget, hands the command to the
// driver that ops/ProtocolRegistry names for the way the camera was found (PSIA, CGI, the
// vendor datagram, ONVIF or the free HTTP command) and reports its result to the receiver
// named in the job. A job asked to check then runs, as
// its second stage, the check of ops/CommandCheck.h once its command succeeded, and
// reports the check's finding just before the result. MakeCommandJobs turns a selection
// and a command into jobs (for ops/BatchRun, which runs them for the app, the CLI and the
// tests), and ResultText words a result.
//
// Threads: the jobs run on pool workers, many at a time, each on its own camera. They
// reach their receivers only through the receivers' posted calls, so a busy UI thread
// never blocks a job. The creator keeps `data` valid until the job has reported.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/CameraRecord.h"
#include "ops/CommandCheck.h"
#include "protocols/CameraDriver.h"
#include "protocols/CameraHttp.h"
#include "protocols/cgi/Cgi.h"
#include "protocols/http/HttpCommand.h"
#include "protocols/psia/Psia.h"
#include "protocols/vendor/Datagrams.h"

namespace orv {

struct PasswordPlan;  // ops/NewPasswords.h

// The device commands; the values are the command kinds of the batch tables.
enum class CommandKind : int32_t {
  FirmwareUpdate = 0,
  Reboot = 1,
  FactoryReset = 2,
  SetIp = 3,
  HttpCommand = 4,
  SetPassword = 5,  // a camera account's new password (ops/NewPasswords.h), always checked
  SetTime = 6,      // the camera's clock: the PC's UTC time or NTP servers (CommandJob::time)
};

// A camera moved by an acknowledged set-IP datagram: its record shows the new IP mode and,
// for Static, the new address (network byte order).
struct AddressChange {
  Addressing addressing = Addressing::Static;
  uint32_t address = 0;
  uint32_t mask = 0;  // Static: the mask and gateway it was given (network byte order)
  uint32_t gateway = 0;
};
// Writes `change` into the record; called on the thread that reads the receiver's records.
void ApplyAddressChange(CameraRecord& camera, const AddressChange& change);

// Who receives the results of command jobs (a BatchRun's receiver for each camera).
// The calls are "posted": they only enqueue and return at once, from a worker thread, in
// the order of the job's events. `camera` is the job's own copy of the record, valid for
// the call only; its id names the record in the session's list.
class CommandReceiver {
 public:
  virtual ~CommandReceiver() = default;
  // A set-IP by datagram or over ONVIF was acknowledged; comes before the job's
  // CommandFinished. The receiver applies it (ApplyAddressChange) to its own record, on the
  // thread that reads its records: no worker writes a record that a window reads.
  virtual void AddressChanged(const CameraRecord& camera, AddressChange change) {
    (void)camera;
    (void)change;
  }
  // The job began: the camera's row shows its marquee and starts its 100 ms step timer 1.
  virtual void CommandStarted(const CameraRecord& camera) = 0;
  // The job's result (see CommandResult: kSuccess or kFail; for HttpCommand kHttpOk,
  // kHttpFail or kNotAvailable; for any kind kUnauthorized when the camera refused the
  // credentials).
  virtual void CommandFinished(const CameraRecord& camera, CommandResult result) = 0;
  // FirmwareUpdate: the share of the image sent so far, 0 to 100, told when it changes.
  virtual void CommandProgress(const CameraRecord& camera, int percent) {
    (void)camera;
    (void)percent;
  }
  // A checking job: its command succeeded with `result` and the check begins.
  virtual void CheckStarted(const CameraRecord& camera, CommandResult result) {
    (void)camera;
    (void)result;
  }
  // A checking job: what the check found; CommandFinished follows. The receiver applies it
  // (ApplyCheckResult) to its own record on the thread that reads its records, as with
  // AddressChanged.
  virtual void CheckFinished(const CameraRecord& camera, CheckResult check) {
    (void)camera;
    (void)check;
  }
};

// Who receives the log of a free HTTP command (the HTTP command dialog). Posted.
class CommandLogReceiver {
 public:
  virtual ~CommandLogReceiver() = default;
  virtual void CommandLog(std::string log) = 0;
};

// One command; freed by RunCommandJob when it ends.
struct CommandJob {
  CommandReceiver* receiver = nullptr;  // null: the job reports nothing
  CommandKind kind = CommandKind::Reboot;
  // A copy of the camera's record, taken when the job is made: the job reads nothing else
  // of it, and `camera.id` names the record in the session's list.
  CameraRecord camera;
  // The camera's account, copied when the job is made, and the session's authentication
  // table (not owned; it guards itself; null: each client keeps its own).
  DeviceCredentials credentials;
  AuthCache* auth_cache = nullptr;
  // Not owned: the session's pinned HTTPS keys (guards itself; null: each client its own);
  // and whether the vendor requests try HTTPS on 443 first.
  KnownCameras* known_cameras = nullptr;
  bool https_first = false;
  // Not owned. FirmwareUpdate: the image (shared by the batch); HttpCommand: the command
  // text, zero-terminated UTF-8.
  const void* data = nullptr;
  int32_t data_length = 0;  // the image's bytes, or the text's length
  CommandLogReceiver* log_receiver = nullptr;
  Addressing addressing = Addressing::Static;  // SetIp
  uint32_t new_address = 0;                    // SetIp, network byte order
  uint32_t new_mask = 0;
  uint32_t new_gateway = 0;
  // SetPassword: not owned, the batch's plan; this job's password is password->For(password_index).
  const PasswordPlan* password = nullptr;
  size_t password_index = 0;
  TimeSetting time;  // SetTime
  // Not owned. When it turns true the job's exchange ends at once and fails: the window
  // sets it when it closes, so it never waits out a silent camera. Null: none. It ends
  // the check as well.
  const std::atomic<bool>* cancel = nullptr;
  // Not owned. When it turns true the check ends at once ("not checked"), and the command
  // itself goes on. Null: only `cancel` ends the check.
  const std::atomic<bool>* stop_check = nullptr;
  // Reboot, FirmwareUpdate, FactoryReset, SetIp: check the change after a success.
  bool check = false;
  CheckLimits check_limits;
};

// The pool job body: runs the job of its kind and frees it. Returns 0. A camera whose
// address_trust is AddressTrust::kNever gets no request: the job reports failure at once.
int RunCommandJob(CommandJob* job);

// What every job of one batch shares.
struct CommandBatch {
  CommandKind kind = CommandKind::Reboot;
  // Not owned: where each job's account is read when the job is made (null: none), and the
  // authentication table every job uses.
  const SessionCredentials* credentials = nullptr;
  AuthCache* auth_cache = nullptr;
  KnownCameras* known_cameras = nullptr;  // see CommandJob::known_cameras
  bool https_first = false;
  CommandReceiver* receiver = nullptr;
  CommandLogReceiver* log_receiver = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  const std::atomic<bool>* stop_check = nullptr;  // see CommandJob::stop_check
  const void* data = nullptr;                     // see CommandJob::data
  int32_t data_length = 0;
  // SetIp: the k-th camera gets first_address + k (host order, wrapping at 2^32).
  Addressing addressing = Addressing::Static;
  uint32_t first_address = 0;  // host byte order
  uint32_t mask = 0;           // network byte order
  uint32_t gateway = 0;        // network byte order
  // SetIp from an address plan: the k-th camera's own settings (not owned; one for each
  // camera that is not null). Null: first_address + k.
  const std::vector<AddressSetting>* settings = nullptr;
  TimeSetting time;    // SetTime: every camera's
  bool check = false;  // see CommandJob::check
  CheckLimits check_limits;
  const PasswordPlan* password = nullptr;  // SetPassword: the k-th camera's job gets index k
};

// One job per camera of `cameras`, in order; null entries are skipped (and take no address).
std::vector<std::unique_ptr<CommandJob>> MakeCommandJobs(const std::vector<CameraRecord*>& cameras,
                                                         const CommandBatch& batch);

// The "Cmd Result" text of a job's result: "Success" / "Fail"; for HttpCommand
// "HTTP Status OK (200)", "FAIL" or "Not Available"; "Unauthorized"; "not started" for a
// camera that a stopped batch never sent the command to.
std::string ResultText(CommandResult result);
// Whether a job's result counts as success (kSuccess; HttpCommand: kHttpOk).
bool CommandSucceeded(CommandResult result);

// Whether a job did what was asked: its command succeeded, and the check after it (null or
// kNone: none ran) saw the change.
bool OutcomeAsAsked(CommandResult result, const CheckResult* check);
// What "Cmd Result" says of a job: ResultText, and when a check ran and did not see the
// change, the check's word beside it ("Success, did not come back").
std::string OutcomeText(CommandResult result, const CheckResult* check);
// Why a job did not do what was asked, in a few words for a script's log ("the camera
// refused the credentials", "the check: did not come back"); empty when it did.
std::string OutcomeReason(CommandResult result, const CheckResult* check);

// The target of a command on `camera`: a copy of where and how it is reached, with the
// camera's account and the authentication cache. Read on the job's worker before the command.
DeviceTarget MakeTarget(const CameraRecord& camera, DeviceCredentials credentials, AuthCache* auth_cache,
                        const std::atomic<bool>* cancel);

}  // namespace orv
