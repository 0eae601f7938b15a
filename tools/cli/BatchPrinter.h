#pragma once
// What a device command prints while its batch runs: each camera's result line the moment
// its result (and its check) is known, and, on a terminal, one status line on stderr that
// tells what is still going on: the upload's percentages and what the checks wait for
// ("waiting for 2 cameras to come back, 41 s").
//
// Order of the result lines: on a terminal (`finish_order`) in the order the cameras end;
// into a pipe or a file, and always for --json, in the order of the selection, as a script
// reads them. Into a pipe each line still goes out as soon as every camera before it has
// ended; the JSON array, and the rows of the HTTP command (which come after every camera's
// answer), go out when the batch has ended.
//
// Threads and ownership:
// - The observer calls (BatchObserver) come on the batch's pool workers. They only record
//   what happened, under lock_, and wake the printing thread through changed_; they never
//   write to a stream and never wait for the printing thread.
// - Every byte goes out on the one thread that calls PrintUntilEnded (the CLI's main
//   thread, the batch's owner), with lock_ released. The status line is cleared before a
//   result line is printed, and drawn again afterwards.
// - lock_ guards cameras_, finished_, dirty_ and ended_. Everything else is the printing
//   thread's, or fixed by the constructor.
// - The printer must outlive the BatchRun that it observes.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CheckOutput.h"
#include "ops/BatchRun.h"
#include "ops/CommandCheck.h"
#include "ops/DeviceCommands.h"

namespace orv::cli {

struct BatchPrinterSettings {
  CommandKind kind = CommandKind::Reboot;
  std::vector<std::string> addresses;  // the selection, in its order
  std::vector<std::string> macs;       // their MACs (FormatKnownMac), in the same order
  bool check = false;                  // the changes are checked
  bool json = false;                   // --json: one array, at the end
  bool out_terminal = false;           // stdout is a terminal: camera answers shown escaped
  bool finish_order = false;           // (a terminal, text) lines in the order cameras end
  bool status_line = false;            // stderr is a terminal: the status line, rewritten in place
  size_t status_columns = 80;          // the status line's room (the terminal's width)
};

class BatchPrinter : public BatchObserver {
 public:
  BatchPrinter(std::ostream& out, std::ostream& err, BatchPrinterSettings settings);

  void CameraProgress(size_t index, CameraRecord* camera, int percent) override;
  void CheckStarted(size_t index, CameraRecord* camera, CommandResult result) override;
  void CheckFound(size_t index, CameraRecord* camera, const CheckResult& check) override;
  void CameraResult(size_t index, CameraRecord* camera, CommandResult result, const std::string& log) override;
  void BatchEnded(const BatchSummary& summary) override;

  // The printing thread: prints as the batch goes until BatchEnded, then what is left, and
  // clears the status line. Returns every camera's row, in selection order. Call it only
  // for a run that started (else BatchEnded never comes).
  std::vector<CommandRow> PrintUntilEnded();
  // After PrintUntilEnded: every camera succeeded and, when checked, was verified.
  bool AllAsAsked() const { return all_ok_; }

  // "waiting for 2 cameras to come back, 41 s" (the words of `kind`'s check).
  static std::string WaitingText(CommandKind kind, size_t cameras, long long seconds);

 private:
  using Clock = std::chrono::steady_clock;
  struct Camera {
    int percent = -1;  // upload: -1 before the first share
    std::optional<Clock::time_point> checking_since;
    std::optional<CheckResult> check;
    bool ended = false;
    CommandResult result = CommandResult::kFail;
    std::string log;  // HttpCommand: until the printing thread takes it
  };

  CommandRow MakeRow(size_t index, const Camera& camera);
  std::string StatusText(const std::vector<Camera>& cameras, Clock::time_point now) const;
  void ClearStatus();
  void PrintRow(const CommandRow& row);

  std::ostream& out_;
  std::ostream& err_;
  const BatchPrinterSettings settings_;

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Camera> cameras_;   // lock_
  std::vector<size_t> finished_;  // lock_: cameras that ended, in that order, not yet taken
  bool dirty_ = false;            // lock_: something changed since the printing thread looked
  bool ended_ = false;            // lock_: BatchEnded came

  // The printing thread's.
  std::unique_ptr<UploadProgress> pipe_progress_;  // upload percentages when stderr is no terminal
  std::string status_;                             // the status line on screen; empty: none
  Clock::time_point status_drawn_{};
  bool all_ok_ = true;
};

}  // namespace orv::cli
