#pragma once
// The change log: one record for every change a batch makes, or tries to make, to a camera
// (its result and check known), kept where the people who run the cameras can read it
// afterwards: who changed what on which camera, when, and whether it took.
//
// A record holds the time (UTC), the local user's name and the host's, the camera's MAC,
// address and name, the action and its parameters, the result and the check's finding.
// Never a secret: no password, no credentials, no firmware image (its size and SHA-256
// instead), and of a free HTTP command only the path, without its query (a query may carry
// a password, "?pwd=..."), nor a fragment.
//
// Where it goes is the session's choice (CameraSession::SetChangeRecorder): the app and the
// command-line tool keep a StateChangeLog (the state folder's changes.log, 0600, one JSON
// line per record, and the journal where systemd-journald runs); a test keeps what it needs,
// and a session given no recorder records nothing.
//
// Threads: the free functions touch no shared state but a cache of the local user's and
// host's names made once (thread-safe). A ChangeRecorder is called from a batch's pool
// workers, several at once, so every implementation guards itself.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ops/CommandCheck.h"
#include "ops/DeviceCommands.h"

namespace orv {

struct BatchPlan;  // ops/BatchRun.h

// One parameter of a change: a JSON string, or with `number` a JSON number (its digits).
struct ChangeParameter {
  std::string name;
  std::string value;
  bool number = false;
};

struct ChangeRecord {
  std::string time;     // UTC, RFC 3339 to the second: "2027-01-03T17:54:30Z"
  std::string user;     // the effective user's name (its number when it has none)
  std::string host;     // this computer's host name
  std::string mac;      // the camera's MAC, as its record shows it
  std::string address;  // where the command went (dotted)
  std::string name;     // the camera's name, as the camera told it
  // "reboot", "factory-reset", "firmware", "set-ip", "http"; "set-password" and "set-time"
  // are the names kept for those changes.
  std::string action;
  std::vector<ChangeParameter> parameters;  // never a secret
  std::string result;                       // ResultText: "Success", "Unauthorized", ...
  std::string outcome;                      // OutcomeText: "Success, did not come back"
  std::string check;                        // the check's text ("back after 42 s"); empty: no check ran
  std::string check_outcome;                // its word ("verified"); empty: no check ran
};

// The action of a batch of `kind`.
const char* ChangeAction(CommandKind kind);

// The path of a free HTTP command as the log keeps it: up to its first '?' or '#', and
// at most 512 bytes (cut at a character boundary).
std::string LoggedHttpPath(std::string_view path_and_query);

// The record of camera `index` of a batch run with `plan`: `camera` is the record as the
// job took it (its address is where the command went), `check` the check's finding or null.
// `firmware_sha256` is the image's (FirmwareUpdate). Time, user and host are now's and this
// process's.
ChangeRecord BatchChange(const BatchPlan& plan, size_t index, const CameraRecord& camera, CommandResult result,
                         const CheckResult* check, std::string_view firmware_sha256);

// The record as one JSON object on one line, '\n' at its end: every text valid UTF-8 (a
// bad byte becomes U+FFFD), quotes, backslashes and control characters escaped.
std::string ChangeLogLine(const ChangeRecord& change);

// The record's journal fields ("NAME=value"): MESSAGE, PRIORITY (6, info),
// SYSLOG_IDENTIFIER=orvandel and ORVANDEL_ACTION, ORVANDEL_CAMERA_MAC,
// ORVANDEL_CAMERA_ADDRESS, ORVANDEL_CAMERA_NAME, ORVANDEL_PARAMETERS (the JSON object),
// ORVANDEL_RESULT, ORVANDEL_CHECK, ORVANDEL_CHECK_OUTCOME, ORVANDEL_USER. Camera text is
// escaped as for a terminal (no control character reaches the journal).
std::vector<std::string> ChangeJournalFields(const ChangeRecord& change);

// Where the records of a session go.
class ChangeRecorder {
 public:
  virtual ~ChangeRecorder() = default;
  // Keeps one record; called from pool workers, several at once. False with `error` set
  // when it could not be kept (the batch goes on, and its end tells the user once).
  virtual bool Record(const ChangeRecord& change, std::string& error) = 0;
};

// The log of the app and the command-line tool: each record appended as one line to
// StateFilePath("changes.log") (the state folder made first when missing), and sent to
// the journal when journald's socket is there. The file's path is taken from the
// environment when the log is made.
//
// The journal never holds up a batch: its entries go out from one thread of the log's own,
// through a queue of at most 1024 entries (a full queue drops the newest); a journal that
// cannot be reached counts as no failure. The destructor gives the queue up to 1 s to go
// out, then leaves the thread to finish on its own.
class StateChangeLog final : public ChangeRecorder {
 public:
  StateChangeLog();
  ~StateChangeLog() override;
  StateChangeLog(const StateChangeLog&) = delete;
  StateChangeLog& operator=(const StateChangeLog&) = delete;

  bool Record(const ChangeRecord& change, std::string& error) override;
  const std::string& Path() const { return path_; }

 private:
  class Journal;
  const std::string path_;
  std::unique_ptr<Journal> journal_;  // null where no journald runs
};

}  // namespace orv
