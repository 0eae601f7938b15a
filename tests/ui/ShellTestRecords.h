#pragma once
// Camera records for the shell's tests, and a thread that hands them to a receiver the way
// the engine's dispatcher does (IsNewCamera, then a synchronous DeliverCamera; a record the
// receiver refuses is dropped).

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "discovery/DiscoveryReceiver.h"
#include "model/CameraRecord.h"

namespace shelltest {

inline orv::CameraRecordPtr MakeRecord(const std::string& ip, int serial, const std::string& name = "cam",
                                       uint16_t port = 80) {
  orv::CameraRecordPtr record = orv::CreateCameraRecord();
  orv::CopyText(record->ip_address, ip);
  orv::CopyText(record->name, name);
  orv::CopyText(record->model, "OV-100");
  orv::CopyText(record->ip_mode, "STATIC");
  record->http_port = port;
  const uint8_t mac[6] = {0x00,
                          0x1A,
                          0x2B,
                          static_cast<uint8_t>(serial >> 16),
                          static_cast<uint8_t>(serial >> 8),
                          static_cast<uint8_t>(serial)};
  std::copy(std::begin(mac), std::end(mac), record->mac);
  orv::CopyText(record->mac_text, orv::FormatMac(mac));
  orv::CopyText(record->serial_number, "SN" + std::to_string(serial));
  return record;
}

// The dotted address of camera `i` of a large site: 10.<i/250>.<i%250+1>.<7>, scrambled
// so that arrival order is not address order.
inline std::string SiteAddress(int i) {
  const int n = (i * 7919) % 65000;
  return "10." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1) + ".7";
}

// Delivers records from its own thread, as the engine's dispatcher would.
class DeliveringThread {
 public:
  // `stop_on_refusal`: end at the first refused delivery (the receiver is shutting down).
  DeliveringThread(orv::DiscoveryReceiver* receiver, std::vector<orv::CameraRecordPtr> records,
                   bool stop_on_refusal = false)
      : receiver_(receiver), records_(std::move(records)), stop_on_refusal_(stop_on_refusal) {
    thread_ = std::thread([this] { Run(); });
  }
  ~DeliveringThread() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool Done() const { return done_; }
  int Delivered() const { return delivered_; }
  int Refused() const { return refused_; }

 private:
  void Run() {
    for (orv::CameraRecordPtr& record : records_) {
      if (!receiver_->IsNewCamera(*record)) {
        ++refused_;
        record.reset();
        if (stop_on_refusal_) break;
        continue;
      }
      if (receiver_->DeliverCamera(std::move(record)) != 0) {
        ++delivered_;
      } else {
        ++refused_;
        if (stop_on_refusal_) break;
      }
    }
    records_.clear();
    done_ = true;
  }

  orv::DiscoveryReceiver* receiver_;
  std::vector<orv::CameraRecordPtr> records_;
  bool stop_on_refusal_;
  std::atomic<int> delivered_{0};
  std::atomic<int> refused_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace shelltest
