#include "model/DeviceCredentials.h"

#include <cstdlib>

#include "model/CameraRecord.h"

namespace orv {
namespace {

// The factory account the cameras ship with; sites that change it set the environment or
// the app's dialog.
constexpr const char* kDefaultUser = "camadm";
constexpr const char* kDefaultPassword = "orv4pw";

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

DeviceCredentials DefaultDeviceCredentials() { return {kDefaultUser, kDefaultPassword}; }

DeviceCredentials StartingDeviceCredentials() {
  DeviceCredentials c = DefaultDeviceCredentials();
  if (const char* user = std::getenv("ORVANDEL_USER")) c.user = user;
  if (const char* password = std::getenv("ORVANDEL_PASSWORD")) c.password = password;
  return c;
}

SessionCredentials::SessionCredentials(DeviceCredentials fallback) : fallback_(std::move(fallback)) {}

DeviceCredentials SessionCredentials::Default() const {
  std::lock_guard<std::mutex> lock(lock_);
  return fallback_;
}

void SessionCredentials::SetDefault(DeviceCredentials credentials) {
  std::lock_guard<std::mutex> lock(lock_);
  fallback_ = std::move(credentials);
}

void SessionCredentials::SetCamera(const std::string& key, DeviceCredentials credentials) {
  std::lock_guard<std::mutex> lock(lock_);
  cameras_[Upper(key)] = std::move(credentials);
}

void SessionCredentials::ClearCamera(const std::string& key) {
  std::lock_guard<std::mutex> lock(lock_);
  cameras_.erase(Upper(key));
}

void SessionCredentials::ClearAllCameras() {
  std::lock_guard<std::mutex> lock(lock_);
  cameras_.clear();
}

bool SessionCredentials::HasCamera(const std::string& key) const {
  std::lock_guard<std::mutex> lock(lock_);
  return cameras_.count(Upper(key)) != 0;
}

std::vector<std::string> SessionCredentials::CameraKeys() const {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<std::string> keys;
  for (const auto& entry : cameras_) keys.push_back(entry.first);
  return keys;
}

DeviceCredentials SessionCredentials::For(const CameraRecord& camera) const {
  static constexpr uint8_t kNoMac[6] = {};
  const bool has_mac = std::char_traits<char>::compare(reinterpret_cast<const char*>(camera.mac),
                                                       reinterpret_cast<const char*>(kNoMac), 6) != 0;
  const std::string mac = has_mac ? FormatMac(camera.mac) : std::string();
  const std::string address = Upper(camera.ip_address);
  std::lock_guard<std::mutex> lock(lock_);
  if (has_mac) {
    const auto it = cameras_.find(mac);
    if (it != cameras_.end()) return it->second;
  }
  if (!address.empty()) {
    const auto it = cameras_.find(address);
    if (it != cameras_.end()) return it->second;
  }
  return fallback_;
}

}  // namespace orv
