#pragma once
// A discovery receiver for the lab tests: keeps what the engine delivers, under its own
// lock, and can hold the dispatcher inside its first delivery until the test releases it.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "discovery/DiscoveryEngine.h"
#include "discovery/DiscoveryReceiver.h"
#include "model/CameraRecord.h"

namespace orv::lab {

class TestReceiver : public DiscoveryReceiver {
 public:
  bool IsNewCamera(const CameraRecord& record) override;
  // Ids are places in the list, from 1; updates are applied at once, under the lock.
  CameraId DeliverCamera(CameraRecordPtr record) override;
  void CameraUpdated(const CameraUpdate& update) override;
  void PassStarted(int pass) override;

  // The first DeliverCamera waits (after taking its record) until Release().
  void HoldFirstDelivery();
  bool WaitUntilHeld(int timeout_ms);
  void Release();

  std::vector<const CameraRecord*> Records();
  std::vector<int> Passes();
  int IsNewCalls();
  int SenderThreadId();  // kernel thread id of the thread that reported the first pass

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  std::vector<CameraRecordPtr> records_;
  std::vector<int> passes_;
  int is_new_calls_ = 0;
  int sender_tid_ = 0;
  bool hold_ = false;
  bool held_ = false;
  bool released_ = false;
};

// Polls IsDiscoveryBusy until it is false; false when `timeout_ms` ran out first.
bool WaitDiscoveryDone(DiscoveryEngine& engine, int timeout_ms);

// The record of `ip`, or nullptr.
const CameraRecord* FindByIp(const std::vector<const CameraRecord*>& records, const std::string& ip);

}  // namespace orv::lab
