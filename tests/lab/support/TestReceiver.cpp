#include "TestReceiver.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace orv::lab {

bool TestReceiver::IsNewCamera(const CameraRecord& record) {
  std::lock_guard<std::mutex> lock(lock_);
  ++is_new_calls_;
  for (const auto& r : records_)
    if (IsSameCamera(*r, record)) return false;
  return true;
}

CameraId TestReceiver::DeliverCamera(CameraRecordPtr record) {
  std::unique_lock<std::mutex> lock(lock_);
  record->id = records_.size() + 1;
  records_.push_back(std::move(record));
  const CameraId id = records_.size();
  if (hold_ && !held_) {
    held_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return released_; });
  }
  return id;
}

void TestReceiver::CameraUpdated(const CameraUpdate& update) {
  // The records are read only after the discovery, under the same lock.
  std::lock_guard<std::mutex> lock(lock_);
  if (update.id >= 1 && update.id <= records_.size()) ApplyCameraUpdate(*records_[update.id - 1], update);
}

void TestReceiver::PassStarted(int pass) {
  std::lock_guard<std::mutex> lock(lock_);
  if (passes_.empty()) sender_tid_ = static_cast<int>(::syscall(SYS_gettid));
  passes_.push_back(pass);
}

void TestReceiver::HoldFirstDelivery() {
  std::lock_guard<std::mutex> lock(lock_);
  hold_ = true;
}

bool TestReceiver::WaitUntilHeld(int timeout_ms) {
  std::unique_lock<std::mutex> lock(lock_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return held_; });
}

void TestReceiver::Release() {
  std::lock_guard<std::mutex> lock(lock_);
  released_ = true;
  cv_.notify_all();
}

std::vector<const CameraRecord*> TestReceiver::Records() {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<const CameraRecord*> out;
  for (const auto& r : records_) out.push_back(r.get());
  return out;
}

std::vector<int> TestReceiver::Passes() {
  std::lock_guard<std::mutex> lock(lock_);
  return passes_;
}

int TestReceiver::IsNewCalls() {
  std::lock_guard<std::mutex> lock(lock_);
  return is_new_calls_;
}

int TestReceiver::SenderThreadId() {
  std::lock_guard<std::mutex> lock(lock_);
  return sender_tid_;
}

bool WaitDiscoveryDone(DiscoveryEngine& engine, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (engine.IsDiscoveryBusy()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

const CameraRecord* FindByIp(const std::vector<const CameraRecord*>& records, const std::string& ip) {
  for (const CameraRecord* r : records)
    if (ip == r->ip_address) return r;
  return nullptr;
}

}  // namespace orv::lab
