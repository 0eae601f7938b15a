#include "CliReceiver.h"

#include <algorithm>

#include "export/CameraColumns.h"

namespace orv::cli {

CliReceiver::CliReceiver(CameraList& cameras, std::function<void(int, size_t)> on_progress)
    : on_progress_(std::move(on_progress)), cameras_(cameras) {}

bool CliReceiver::IsNewCamera(const CameraRecord& record) { return !cameras_.Contains(record); }

bool CliReceiver::DeliverCamera(CameraRecord* record) {
  if (!record) return false;
  cameras_.Add(record);
  if (on_progress_) on_progress_(pass_, cameras_.Count());
  return true;
}

void CliReceiver::CameraUpdated(CameraRecord*) {}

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
