#pragma once
// The command-line tool's receiver of a discovery: a record list under its own lock.
// Calls come straight from the engine's threads; nothing here needs a UI thread, so the
// synchronous calls are handled in place.

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "discovery/DiscoveryReceiver.h"
#include "model/CameraList.h"
#include "model/CameraRecord.h"

namespace orv::cli {

class CliReceiver : public DiscoveryReceiver {
 public:
  // `on_progress` is told the pass (0 between passes) and the number of cameras found.
  // The cameras go into `cameras` (the session's), which must outlive the receiver.
  explicit CliReceiver(CameraList& cameras, std::function<void(int pass, size_t found)> on_progress = {});

  bool IsNewCamera(const CameraRecord& record) override;
  bool DeliverCamera(CameraRecord* record) override;
  void CameraUpdated(CameraRecord* record) override;
  void PassStarted(int pass) override;

  // The records, sorted as the app's list is at the end of a discovery (by IP).
  std::vector<CameraRecord*> SortedRecords();
  size_t Count();

 private:
  std::function<void(int, size_t)> on_progress_;
  CameraList& cameras_;
  std::atomic<int> pass_{0};
};

}  // namespace orv::cli
