#pragma once
// What the command-line tool prints about a batch beyond the result column: the upload's
// progress per camera on stderr, the check column, the JSON rows and the check summary.

#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "ops/CommandCheck.h"

namespace orv::cli {

// One camera's line of a batch.
struct CommandRow {
  std::string ip;      // the address it was selected by
  std::string mac;     // its MAC as discover's "mac" says it; empty when none is known
  std::string result;  // the "Cmd Result" text
  bool checked = false;
  CheckResult check;
  std::string reason;  // OutcomeReason: why it did not do as asked; empty when it did
  // The command succeeded and no check saw the camera keep what it had (old firmware, old
  // password, old clock): the camera took the change.
  bool changed = false;
};

// Per-camera upload percentages on `err`. On a terminal one line, rewritten in place (at
// most every 100 ms, and whenever a camera reaches 100 %); otherwise one line per camera
// and step of ten percent ("10.0.0.5 40%"). Update is called from the pool's workers; the
// lock below guards everything.
class UploadProgress {
 public:
  UploadProgress(std::ostream& err, bool terminal, std::vector<std::string> addresses);
  void Update(size_t index, int percent);
  // Ends the rewritten line (terminal); no more output after it.
  void Finish();

 private:
  void DrawLine();

  std::mutex lock_;
  std::ostream& err_;
  const bool terminal_;
  const std::vector<std::string> addresses_;
  std::vector<int> percent_;  // -1: not started
  std::vector<int> printed_;  // pipe: the last step printed
  std::chrono::steady_clock::time_point drawn_{};
  bool line_open_ = false;
  bool finished_ = false;
};

// The rows as one JSON array, every row with the same members, texts empty where there is
// none: ip (the address it was selected by), result, check and outcome (empty when no check
// ran), address (where the check found the camera, empty when nowhere; else where it was
// selected), mac (empty when not known), reason (empty exactly when the camera did as
// asked) and changed, true or false.
void PrintRowsJson(std::ostream& out, const std::vector<CommandRow>& rows);
// The rows as lines: address, result and, when checked, the check text, tab-separated.
void PrintRowsText(std::ostream& out, const std::vector<CommandRow>& rows);
// "Check: 3 verified, 1 did not come back"; empty when nothing was checked.
std::string CheckSummaryLine(const std::vector<CommandRow>& rows);

}  // namespace orv::cli
