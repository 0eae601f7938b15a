#include "BatchPrinter.h"

#include "export/TextSafety.h"

namespace orv::cli {
namespace {

// How often the status line may change: its seconds tick once a second, the percentages
// of an upload at most every 100 ms.
constexpr auto kStatusInterval = std::chrono::milliseconds(100);
constexpr auto kLookInterval = std::chrono::milliseconds(200);

// The first `columns` display columns of an ASCII-escaped text (the status line's items
// are escaped, so one byte is one column), or the text whole.
std::string Fit(std::string text, size_t columns) {
  if (text.size() > columns) text.resize(columns);
  return text;
}

}  // namespace

BatchPrinter::BatchPrinter(std::ostream& out, std::ostream& err, BatchPrinterSettings settings)
    : out_(out), err_(err), settings_(std::move(settings)), cameras_(settings_.addresses.size()) {
  if (settings_.kind == CommandKind::FirmwareUpdate && !settings_.status_line)
    pipe_progress_ = std::make_unique<UploadProgress>(err_, false, settings_.addresses);
}

std::string BatchPrinter::WaitingText(CommandKind kind, size_t cameras, long long seconds) {
  const char* what = kind == CommandKind::SetIp            ? "be found at the new address"
                     : kind == CommandKind::FirmwareUpdate ? "report the new firmware"
                     : kind == CommandKind::SetPassword    ? "take the new password"
                                                           : "come back";
  return "waiting for " + std::to_string(cameras) + (cameras == 1 ? " camera" : " cameras") + " to " + what + ", " +
         std::to_string(seconds) + " s";
}

void BatchPrinter::CameraProgress(size_t index, CameraRecord*, int percent) {
  std::lock_guard<std::mutex> lock(lock_);
  if (index >= cameras_.size()) return;
  cameras_[index].percent = percent;
  dirty_ = true;
  changed_.notify_one();
}

void BatchPrinter::CheckStarted(size_t index, CameraRecord*, CommandResult) {
  std::lock_guard<std::mutex> lock(lock_);
  if (index >= cameras_.size()) return;
  cameras_[index].checking_since = Clock::now();
  dirty_ = true;
  changed_.notify_one();
}

void BatchPrinter::CheckFound(size_t index, CameraRecord*, const CheckResult& check) {
  std::lock_guard<std::mutex> lock(lock_);
  if (index >= cameras_.size()) return;
  cameras_[index].check = check;
}

void BatchPrinter::CameraResult(size_t index, CameraRecord*, CommandResult result, const std::string& log) {
  std::lock_guard<std::mutex> lock(lock_);
  if (index >= cameras_.size()) return;
  Camera& camera = cameras_[index];
  camera.ended = true;
  camera.result = result;
  camera.log = log;
  finished_.push_back(index);
  dirty_ = true;
  changed_.notify_one();
}

void BatchPrinter::BatchEnded(const BatchSummary&) {
  std::lock_guard<std::mutex> lock(lock_);
  ended_ = true;
  changed_.notify_one();
}

CommandRow BatchPrinter::MakeRow(size_t index, const Camera& camera) {
  CommandRow row;
  row.ip = settings_.addresses[index];
  if (index < settings_.macs.size()) row.mac = settings_.macs[index];
  row.result = ResultText(camera.result);
  if (camera.check) {
    row.checked = true;
    row.check = *camera.check;
    all_ok_ = all_ok_ && camera.check->outcome == CheckOutcome::kVerified;
  } else if (settings_.check && HasCheck(settings_.kind) && CommandSucceeded(camera.result)) {
    row.checked = true;  // a check that could not run counts as not verified
    all_ok_ = false;
  }
  all_ok_ = all_ok_ && CommandSucceeded(camera.result);
  // Taken, unless the check saw that the camera kept what it had.
  const CheckOutcome seen = camera.check ? camera.check->outcome : CheckOutcome::kNone;
  row.changed = CommandSucceeded(camera.result) && seen != CheckOutcome::kUnchanged &&
                seen != CheckOutcome::kKeptPassword && seen != CheckOutcome::kNotChanged;
  row.reason = OutcomeReason(camera.result, camera.check ? &*camera.check : nullptr);
  if (row.reason.empty() && row.checked && !camera.check) row.reason = "the check could not run";
  return row;
}

std::string BatchPrinter::StatusText(const std::vector<Camera>& cameras, Clock::time_point now) const {
  std::string uploads;
  size_t waiting = 0;
  std::optional<Clock::time_point> since;
  for (size_t i = 0; i < cameras.size(); ++i) {
    const Camera& c = cameras[i];
    if (c.ended) continue;
    if (c.checking_since) {
      ++waiting;
      if (!since || *c.checking_since < *since) since = c.checking_since;
    } else if (c.percent >= 0) {
      uploads += (uploads.empty() ? "" : "  ") + EscapeForTerminal(settings_.addresses[i]) + " " +
                 std::to_string(c.percent) + "%";
    }
  }
  std::string text;
  if (waiting > 0) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *since).count();
    text = WaitingText(settings_.kind, waiting, seconds);
  }
  if (!uploads.empty()) text = uploads + (text.empty() ? "" : "; " + text);
  // One screen line, or the rewriting in place would leave the wrapped part behind.
  return Fit(text, settings_.status_columns > 1 ? settings_.status_columns - 1 : 1);
}

void BatchPrinter::ClearStatus() {
  if (status_.empty()) return;
  err_ << "\r\033[K" << std::flush;  // back to the line's start and erase it
  status_.clear();
}

void BatchPrinter::PrintRow(const CommandRow& row) {
  PrintRowsText(out_, {row});
  out_ << std::flush;
}

std::vector<CommandRow> BatchPrinter::PrintUntilEnded() {
  const size_t count = settings_.addresses.size();
  const bool http = settings_.kind == CommandKind::HttpCommand;
  std::vector<std::optional<CommandRow>> rows(count);
  std::vector<std::string> logs(count);
  size_t next = 0;  // selection order: the first camera not printed yet
  const bool live = settings_.finish_order && !settings_.json;
  bool ended = false;
  while (!ended) {
    std::vector<size_t> finished;
    std::vector<Camera> snapshot;
    {
      std::unique_lock<std::mutex> lock(lock_);
      changed_.wait_for(lock, kLookInterval, [&] { return dirty_ || ended_; });
      dirty_ = false;
      ended = ended_;
      finished.swap(finished_);
      for (const size_t index : finished) logs[index] = std::move(cameras_[index].log);  // taken once, not copied
      snapshot = cameras_;
    }
    for (const size_t index : finished) {
      rows[index] = MakeRow(index, snapshot[index]);
      if (!live) continue;
      // The cameras' own bytes on a terminal: control characters shown escaped.
      ClearStatus();
      if (http) out_ << EscapeForTerminal(logs[index], true);
      PrintRow(*rows[index]);
    }
    if (!live && !settings_.json && !http)
      for (; next < count && rows[next]; ++next) PrintRow(*rows[next]);
    if (pipe_progress_)
      for (size_t i = 0; i < count; ++i)
        if (snapshot[i].percent >= 0) pipe_progress_->Update(i, snapshot[i].percent);
    if (settings_.status_line && !ended) {
      const auto now = Clock::now();
      const std::string status = StatusText(snapshot, now);
      if (status.empty()) {
        ClearStatus();
      } else if (status != status_ && (status_.empty() || now - status_drawn_ >= kStatusInterval)) {
        err_ << "\r\033[K" << status << std::flush;
        status_ = status;
        status_drawn_ = now;
      }
    }
  }
  ClearStatus();
  if (pipe_progress_) pipe_progress_->Finish();

  std::vector<CommandRow> all;
  for (size_t k = 0; k < count; ++k) {
    if (!rows[k]) {
      // No result came (never so for a run that ended): the camera still has its line.
      Camera none;
      rows[k] = MakeRow(k, none);
    }
    all.push_back(*rows[k]);
  }
  if (http && !live) {
    // Each camera's answer whole, in selection order, before the rows; on a terminal its
    // control characters shown escaped.
    for (const std::string& log : logs) out_ << (settings_.out_terminal ? EscapeForTerminal(log, true) : log);
  }
  if (settings_.json)
    PrintRowsJson(out_, all);
  else if (http && !live)
    PrintRowsText(out_, all);
  else if (!live)
    for (; next < count; ++next) PrintRow(all[next]);
  out_ << std::flush;
  return all;
}

}  // namespace orv::cli
