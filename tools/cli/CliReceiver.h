#pragma once
// The command-line tool's receiver of a discovery: the session's record list. Calls come
// straight from the engine's threads; nothing here needs a UI thread, so the synchronous
// calls are handled in place. Updates wait, under the receiver's lock, until the main
// thread applies them (ApplyUpdates) once the discovery is over.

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
  CameraId DeliverCamera(CameraRecordPtr record) override;
  void CameraUpdated(const CameraUpdate& update) override;
  void PassStarted(int pass) override;

  // The records, sorted as the app's list is at the end of a discovery (by IP).
  std::vector<CameraRecord*> SortedRecords();
  size_t Count();
  // Writes the updates that arrived into the records; the main thread, after the discovery.
  void ApplyUpdates();

 private:
  std::function<void(int, size_t)> on_progress_;
  CameraList& cameras_;
  std::atomic<int> pass_{0};
  std::mutex lock_;
  std::vector<CameraUpdate> updates_;  // lock_
};

}  // namespace orv::cli
