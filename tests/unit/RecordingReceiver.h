#pragma once
// A discovery receiver for tests: keeps every delivered record, counts the records offered
// and the updates posted. `accept` false makes it refuse deliveries.

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "discovery/DiscoveryReceiver.h"

namespace orv::test {

class RecordingReceiver : public DiscoveryReceiver {
 public:
  bool IsNewCamera(const CameraRecord&) override {
    ++offered;
    return true;
  }
  CameraId DeliverCamera(CameraRecordPtr record) override {
    if (!accept) return 0;
    std::lock_guard<std::mutex> lock(lock_);
    delivered_.push_back(std::move(record));
    return delivered_.size();  // places from 1
  }
  void CameraUpdated(const CameraUpdate& update) override {
    std::lock_guard<std::mutex> lock(lock_);
    updated_.push_back(update);
  }
  void PassStarted(int) override { ++passes; }

  std::vector<std::string> DeliveredAddresses() {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<std::string> out;
    for (const auto& r : delivered_) out.emplace_back(r->ip_address);
    std::sort(out.begin(), out.end());
    return out;
  }
  CameraRecord* Delivered(size_t i) {
    std::lock_guard<std::mutex> lock(lock_);
    return i < delivered_.size() ? delivered_[i].get() : nullptr;
  }
  size_t DeliveredCount() {
    std::lock_guard<std::mutex> lock(lock_);
    return delivered_.size();
  }
  std::vector<CameraUpdate> Updated() {
    std::lock_guard<std::mutex> lock(lock_);
    return updated_;
  }

  std::atomic<bool> accept{true};
  std::atomic<int> offered{0};
  std::atomic<int> passes{0};

 private:
  std::mutex lock_;
  std::vector<CameraRecordPtr> delivered_;
  std::vector<CameraUpdate> updated_;
};

}  // namespace orv::test
