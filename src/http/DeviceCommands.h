#pragma once
// Device commands: one action on one camera, run as a job on the command pool. Each job
// marks its camera busy, performs one HTTP exchange (or, for the IP settings of a camera
// found by broadcast, one set-IP datagram exchange), decides success by its own rule and
// reports the result to the receiver named in the job.
//
// Threads: the jobs run on pool workers, many at a time, each on its own camera. They
// reach their receivers only through the receivers' posted calls, so a busy UI thread
// never blocks a job. The creator keeps `data` valid until the job has reported.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "discovery/CameraRecord.h"

namespace orv {

inline constexpr int32_t CMD_FIRMWARE_UPDATE = 0;
inline constexpr int32_t CMD_REBOOT = 1;
inline constexpr int32_t CMD_FACTORY_RESET = 2;
inline constexpr int32_t CMD_SET_IP = 3;
inline constexpr int32_t CMD_HTTP_COMMAND = 4;

inline constexpr uint32_t kMsgCommandResult = 1126;  // WM_USER + 102

inline constexpr int kCommandReceiveLimitMs = 30000;
inline constexpr int kFirmwareReceiveLimitMs = 900000;
// Largest answer taken: the commands' own answers are a short status document or line;
// the free command's answer is shown as text (in the dialog, or printed by the CLI).
inline constexpr size_t kCommandBodyCap = 32 * 1024;
inline constexpr size_t kHttpCommandBodyCap = 256 * 1024;

// Who receives the results of command jobs (the view of the app, or the CLI's batch).
// Both calls are "posted": they only enqueue and return at once, from a worker thread.
class CommandReceiver {
 public:
  virtual ~CommandReceiver() = default;
  // The job began: the camera's row shows its marquee and starts its 100 ms step timer 1.
  virtual void CommandStarted(CameraRecord* camera) = 0;
  // The job's result: kinds 0-3 1 or 0; kind 4 200, 1 (answer FAIL) or 0.
  virtual void CommandFinished(CameraRecord* camera, int result) = 0;
};

// Who receives the log of a free HTTP command (the HTTP command dialog). Posted.
class CommandLogReceiver {
 public:
  virtual ~CommandLogReceiver() = default;
  virtual void CommandLog(std::string log) = 0;
};

// One command; freed by RunCommandJob when it ends.
struct CommandJob {
  CommandReceiver* window = nullptr;
  uint32_t message = 0;  // the creators give kMsgCommandResult; 0 reports nothing
  int32_t kind = -1;
  CameraRecord* camera = nullptr;  // not owned
  // Not owned. Kind 0: the firmware image (shared by the batch); kind 4: the command
  // text, zero-terminated UTF-8.
  const void* data = nullptr;
  int32_t data_length = 0;  // kind 0: the image's bytes; kind 4: the text's length
  CommandLogReceiver* log_window = nullptr;
  int32_t addressing_code = 0;  // kind 3: 1 static, 2 dhcp, 4 apipa
  uint32_t new_address = 0;     // kind 3, network byte order
  uint32_t new_mask = 0;
  uint32_t new_gateway = 0;
  // Not owned. When it turns true the job's exchange ends at once and fails: the window
  // sets it when it closes, so it never waits out a silent camera. Null: none.
  const std::atomic<bool>* cancel = nullptr;
};

// The pool job body: runs the job of its kind and frees it. Returns 0. A camera whose
// address_trust is ADDRESS_NEVER gets no request: the job reports failure at once.
int RunCommandJob(CommandJob* job);

void UpdateFirmware(CommandJob* job);
void RebootCamera(CommandJob* job);
void ResetCamera(CommandJob* job);
void SetCameraAddress(CommandJob* job);
void SendHttpCommand(CommandJob* job);

// The success rules of the answers.
bool PsiaStatusOk(bool performed, std::string_view body);
bool CgiAnswerOk(bool performed, std::string_view body);
// The URL of a free command: the text after the base URL, with a "/" put between when the
// text does not begin with one, and every space written as %20 (a space would end the
// request line's target and let the rest pass for the protocol version).
std::string HttpCommandUrl(const CameraRecord& camera, std::string_view command);
// Set-IP resource of a camera found over CGI.
std::string SetIpCgiUrl(const CameraRecord& camera, int32_t addressing_code, uint32_t address, uint32_t mask,
                        uint32_t gateway);
// True when `path` holds a byte that would end or forge a request line.
bool HasControlCharacter(std::string_view path);

}  // namespace orv
