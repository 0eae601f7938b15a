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
  DeviceCredentials found = fallback_;
  found.plain_basic = plain_basic_for_all_;
  return found;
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
  const std::string mac = FormatKnownMac(camera.mac);
  const std::string address = Upper(camera.ip_address);
  std::lock_guard<std::mutex> lock(lock_);
  DeviceCredentials found = fallback_;
  if (const auto it = cameras_.find(mac); !mac.empty() && it != cameras_.end())
    found = it->second;
  else if (const auto at = cameras_.find(address); !address.empty() && at != cameras_.end())
    found = at->second;
  found.plain_basic = plain_basic_for_all_ || (!mac.empty() && plain_basic_.count(mac) != 0) ||
                      (!address.empty() && plain_basic_.count(address) != 0);
  return found;
}

void SessionCredentials::AllowPlainBasicForAll(bool allowed) {
  std::lock_guard<std::mutex> lock(lock_);
  plain_basic_for_all_ = allowed;
}

void SessionCredentials::AllowPlainBasic(const std::string& key, bool allowed) {
  std::lock_guard<std::mutex> lock(lock_);
  if (allowed)
    plain_basic_.insert(Upper(key));
  else
    plain_basic_.erase(Upper(key));
}

bool SessionCredentials::PlainBasicAllowed(const std::string& key) const {
  std::lock_guard<std::mutex> lock(lock_);
  return plain_basic_for_all_ || plain_basic_.count(Upper(key)) != 0;
}

}  // namespace orv
