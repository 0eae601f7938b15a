#pragma once
// Device commands: one action on one camera, run as a job on the command pool. Each job
// marks its camera busy, performs one HTTP exchange (or, for the IP settings of a camera
// found by broadcast, one set-IP datagram exchange), decides success by its own rule and
// reports the result to the receiver named in the job. A job asked to check then runs, as
// its second stage, the check of http/CommandCheck.h once its command succeeded, and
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

#include "http/CommandCheck.h"
#include "model/CameraRecord.h"
#include "protocols/vendor/Datagrams.h"

namespace orv {

// The device commands; the values are the command kinds of the batch tables.
enum class CommandKind : int32_t {
  FirmwareUpdate = 0,
  Reboot = 1,
  FactoryReset = 2,
  SetIp = 3,
  HttpCommand = 4,
};

// The result of any kind when the camera answered 401 to the credentials we have.
inline constexpr int kResultUnauthorized = 401;

inline constexpr int kCommandReceiveLimitMs = 30000;
inline constexpr int kFirmwareReceiveLimitMs = 900000;
// Largest answer taken: the commands' own answers are a short status document or line;
// the free command's answer is shown as text (in the dialog, or printed by the CLI).
inline constexpr size_t kCommandBodyCap = 32 * 1024;
inline constexpr size_t kHttpCommandBodyCap = 256 * 1024;

// A camera moved by an acknowledged set-IP datagram: its record shows the new IP mode and,
// for Static, the new address (network byte order).
struct AddressChange {
  Addressing addressing = Addressing::Static;
  uint32_t address = 0;
};
// Writes `change` into the record; called on the thread that reads the receiver's records.
void ApplyAddressChange(CameraRecord& camera, const AddressChange& change);

// Who receives the results of command jobs (a BatchRun's receiver for each camera).
// The calls are "posted": they only enqueue and return at once, from a worker thread, in
// the order of the job's events.
class CommandReceiver {
 public:
  virtual ~CommandReceiver() = default;
  // A set-IP by datagram was acknowledged; comes before the job's CommandFinished. The
  // receiver applies it (ApplyAddressChange) on the thread that reads its records, so no
  // worker writes a record that a window reads. The default applies it at once, on the
  // worker: right for a receiver that reads the records only after CommandFinished.
  virtual void AddressChanged(CameraRecord* camera, AddressChange change) { ApplyAddressChange(*camera, change); }
  // The job began: the camera's row shows its marquee and starts its 100 ms step timer 1.
  virtual void CommandStarted(CameraRecord* camera) = 0;
  // The job's result: 1 or 0; for HttpCommand 200, 1 (answer FAIL) or 0; for any kind
  // kResultUnauthorized when the camera refused the credentials.
  virtual void CommandFinished(CameraRecord* camera, int result) = 0;
  // FirmwareUpdate: the share of the image sent so far, 0 to 100, told when it changes.
  virtual void CommandProgress(CameraRecord* camera, int percent) {
    (void)camera;
    (void)percent;
  }
  // A checking job: its command succeeded with `result` and the check begins.
  virtual void CheckStarted(CameraRecord* camera, int result) {
    (void)camera;
    (void)result;
  }
  // A checking job: what the check found; CommandFinished follows. The receiver applies it
  // (ApplyCheckResult) on the thread that reads its records; the default applies it at
  // once, on the worker, as AddressChanged does.
  virtual void CheckFinished(CameraRecord* camera, CheckResult check) { ApplyCheckResult(*camera, check); }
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
  CameraRecord* camera = nullptr;  // not owned
  // Not owned. FirmwareUpdate: the image (shared by the batch); HttpCommand: the command
  // text, zero-terminated UTF-8.
  const void* data = nullptr;
  int32_t data_length = 0;  // the image's bytes, or the text's length
  CommandLogReceiver* log_receiver = nullptr;
  Addressing addressing = Addressing::Static;  // SetIp
  uint32_t new_address = 0;                    // SetIp, network byte order
  uint32_t new_mask = 0;
  uint32_t new_gateway = 0;
  // Not owned. When it turns true the job's exchange ends at once and fails: the window
  // sets it when it closes, so it never waits out a silent camera. Null: none. It ends
  // the check as well.
  const std::atomic<bool>* cancel = nullptr;
  // Reboot, FirmwareUpdate, FactoryReset, SetIp: check the change after a success.
  bool check = false;
  CheckLimits check_limits;
};

// The pool job body: runs the job of its kind and frees it. Returns 0. A camera whose
// address_trust is ADDRESS_NEVER gets no request: the job reports failure at once.
int RunCommandJob(CommandJob* job);

// What every job of one batch shares.
struct CommandBatch {
  CommandKind kind = CommandKind::Reboot;
  CommandReceiver* receiver = nullptr;
  CommandLogReceiver* log_receiver = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  const void* data = nullptr;  // see CommandJob::data
  int32_t data_length = 0;
  // SetIp: the k-th camera gets first_address + k (host order, wrapping at 2^32).
  Addressing addressing = Addressing::Static;
  uint32_t first_address = 0;  // host byte order
  uint32_t mask = 0;           // network byte order
  uint32_t gateway = 0;        // network byte order
  bool check = false;          // see CommandJob::check
  CheckLimits check_limits;
};

// One job per camera of `cameras`, in order; null entries are skipped (and take no address).
std::vector<std::unique_ptr<CommandJob>> MakeCommandJobs(const std::vector<CameraRecord*>& cameras,
                                                         const CommandBatch& batch);

// The "Cmd Result" text of a job's result: "Success" / "Fail"; for HttpCommand
// "HTTP Status OK (200)", "FAIL" or "Not Available"; "Unauthorized" for kResultUnauthorized.
std::string ResultText(CommandKind kind, int result);
// Whether a job's result counts as success (HttpCommand: status 200; others: 1).
bool CommandSucceeded(CommandKind kind, int result);

// The command of each kind: performs it and returns the job's result (RunCommandJob
// reports it).
int UpdateFirmware(CommandJob* job);
int RebootCamera(CommandJob* job);
int ResetCamera(CommandJob* job);
int SetCameraAddress(CommandJob* job);
int SendHttpCommand(CommandJob* job);

// The success rules of the answers.
bool PsiaStatusOk(bool performed, std::string_view body);
bool CgiAnswerOk(bool performed, std::string_view body);
// The URL of a free command: the text after the base URL, with a "/" put between when the
// text does not begin with one, and every space written as %20 (a space would end the
// request line's target and let the rest pass for the protocol version).
std::string HttpCommandUrl(const CameraRecord& camera, std::string_view command);
// Set-IP resource of a camera found over CGI.
std::string SetIpCgiUrl(const CameraRecord& camera, Addressing addressing, uint32_t address, uint32_t mask,
                        uint32_t gateway);
// True when `path` holds a byte that would end or forge a request line.
bool HasControlCharacter(std::string_view path);

}  // namespace orv
