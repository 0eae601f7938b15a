#include "CliReceiver.h"

#include <algorithm>

#include "export/CameraColumns.h"

namespace orv::cli {

CliReceiver::CliReceiver(std::function<void(int, size_t)> on_progress) : on_progress_(std::move(on_progress)) {}

bool CliReceiver::IsNewCamera(const CameraRecord& record) {
  std::lock_guard<std::mutex> lock(record_lock_);
  return !known_.Contains(record);
}

bool CliReceiver::DeliverCamera(CameraRecord* record) {
  if (!record) return false;
  size_t count;
  {
    std::lock_guard<std::mutex> lock(record_lock_);
    records_.emplace_back(record);
    known_.Add(*record);
    count = records_.size();
  }
  if (on_progress_) on_progress_(pass_, count);
  return true;
}

void CliReceiver::CameraUpdated(CameraRecord*) {}

void CliReceiver::PassStarted(int pass) {
  pass_ = pass;
  if (on_progress_) on_progress_(pass, Count());
}

size_t CliReceiver::Count() {
  std::lock_guard<std::mutex> lock(record_lock_);
  return records_.size();
}

std::vector<CameraRecordPtr> CliReceiver::TakeSortedRecords() {
  std::vector<CameraRecordPtr> out;
  {
    std::lock_guard<std::mutex> lock(record_lock_);
    out.swap(records_);
    known_.Clear();
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const CameraRecordPtr& a, const CameraRecordPtr& b) { return IpLess(*a, *b); });
  return out;
}

}  // namespace orv::cli
