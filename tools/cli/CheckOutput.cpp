#include "CheckOutput.h"

#include <cstdio>

#include "CameraOutput.h"
#include "export/TextSafety.h"

namespace orv::cli {

UploadProgress::UploadProgress(std::ostream& err, bool terminal, std::vector<std::string> addresses)
    : err_(err),
      terminal_(terminal),
      addresses_(std::move(addresses)),
      percent_(addresses_.size(), -1),
      printed_(addresses_.size(), -1) {}

void UploadProgress::Update(size_t index, int percent) {
  std::lock_guard<std::mutex> lock(lock_);
  if (finished_ || index >= percent_.size() || percent < 0 || percent > 100 || percent == percent_[index]) return;
  percent_[index] = percent;
  if (!terminal_) {
    const int step = percent / 10 * 10;
    if (step <= printed_[index]) return;
    printed_[index] = step;
    err_ << EscapeForTerminal(addresses_[index]) << " " << step << "%\n" << std::flush;
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (percent < 100 && line_open_ && now - drawn_ < std::chrono::milliseconds(100)) return;
  drawn_ = now;
  DrawLine();
}

void UploadProgress::DrawLine() {
  constexpr size_t kMaxLine = 200;
  std::string line;
  for (size_t i = 0; i < percent_.size(); ++i) {
    if (percent_[i] < 0) continue;
    std::string item = EscapeForTerminal(addresses_[i]) + " " + std::to_string(percent_[i]) + "%";
    if (line.size() + item.size() + 2 > kMaxLine) {
      line += "  ...";
      break;
    }
    line += (line.empty() ? "" : "  ") + item;
  }
  err_ << "\r\033[K" << line << std::flush;  // back to the line's start, erase it, redraw
  line_open_ = true;
}

void UploadProgress::Finish() {
  std::lock_guard<std::mutex> lock(lock_);
  if (finished_) return;
  finished_ = true;
  if (terminal_ && line_open_) {
    DrawLine();
    err_ << "\n" << std::flush;
  }
}

void PrintRowsJson(std::ostream& out, const std::vector<CommandRow>& rows) {
  out << "[";
  for (size_t i = 0; i < rows.size(); ++i) {
    const CommandRow& row = rows[i];
    const bool checked = row.checked;
    auto member = [&](const char* key, const std::string& value) {
      out << ", \"" << key << "\": \"" << JsonEscape(value) << "\"";
    };
    out << (i ? ",\n  " : "\n  ") << "{\"ip\": \"" << JsonEscape(row.ip) << "\"";
    member("result", row.result);
    member("check", checked ? row.check.text : "");
    member("outcome", checked ? CheckOutcomeWord(row.check.outcome) : "");
    member("address", checked ? row.check.address : row.ip);
    member("mac", row.mac);
    member("reason", row.reason);
    out << ", \"changed\": " << (row.changed ? "true" : "false") << "}";
  }
  out << (rows.empty() ? "]\n" : "\n]\n");
}

void PrintRowsText(std::ostream& out, const std::vector<CommandRow>& rows) {
  for (const CommandRow& row : rows) {
    out << EscapeForTerminal(row.ip) << "\t" << EscapeForTerminal(row.result);
    if (row.checked) out << "\t" << EscapeForTerminal(row.check.text);
    out << "\n";
  }
}

std::string CheckSummaryLine(const std::vector<CommandRow>& rows) {
  CheckCounts counts{};
  for (const CommandRow& row : rows)
    if (row.checked) ++counts[static_cast<size_t>(row.check.outcome)];
  const std::string summary = CheckSummary(counts);
  return summary.empty() ? std::string() : "Check: " + summary;
}

}  // namespace orv::cli
