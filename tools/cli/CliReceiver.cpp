#include "CliReceiver.h"

#include <algorithm>

#include "export/CameraColumns.h"

namespace orv::cli {

CliReceiver::CliReceiver(CameraList& cameras, std::function<void(int, size_t)> on_progress)
    : on_progress_(std::move(on_progress)), cameras_(cameras) {}

bool CliReceiver::IsNewCamera(const CameraRecord& record) { return !cameras_.Contains(record); }

CameraId CliReceiver::DeliverCamera(CameraRecordPtr record) {
  if (!record) return 0;
  const CameraId id = cameras_.Add(std::move(record));
  if (on_progress_) on_progress_(pass_, cameras_.Count());
  return id;
}

void CliReceiver::CameraUpdated(const CameraUpdate& update) {
  std::lock_guard<std::mutex> lock(lock_);
  updates_.push_back(update);
}

void CliReceiver::ApplyUpdates() {
  std::vector<CameraUpdate> updates;
  {
    std::lock_guard<std::mutex> lock(lock_);
    updates.swap(updates_);
  }
  for (const CameraUpdate& update : updates)
    if (const auto record = cameras_.Find(update.id)) ApplyCameraUpdate(*record, update);
}

void CliReceiver::PassStarted(int pass) {
  pass_ = pass;
  if (on_progress_) on_progress_(pass, Count());
}

size_t CliReceiver::Count() { return cameras_.Count(); }

std::vector<CameraRecord*> CliReceiver::SortedRecords() {
  std::vector<CameraRecord*> out = cameras_.Records();
  std::stable_sort(out.begin(), out.end(), [](const CameraRecord* a, const CameraRecord* b) { return IpLess(*a, *b); });
  return out;
}

}  // namespace orv::cli
