#include "model/DeviceCredentials.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "model/CameraRecord.h"

namespace orv {
namespace {

// The factory account the cameras ship with; sites that change it set the environment or
// the app's dialog.
constexpr const char* kDefaultUser = "camadm";
constexpr const char* kDefaultPassword = "orv4pw";

struct Setting {
  DeviceCredentials fallback;
  std::map<std::string, DeviceCredentials> cameras;  // by upper-case key
};

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// Guarded by Lock().
Setting& Current() {
  static Setting current = [] {
    Setting s;
    s.fallback = DefaultDeviceCredentials();
    if (const char* user = std::getenv("ORVANDEL_USER")) s.fallback.user = user;
    if (const char* password = std::getenv("ORVANDEL_PASSWORD")) s.fallback.password = password;
    return s;
  }();
  return current;
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

DeviceCredentials DefaultDeviceCredentials() { return {kDefaultUser, kDefaultPassword}; }

DeviceCredentials GetDeviceCredentials() {
  std::lock_guard<std::mutex> lock(Lock());
  return Current().fallback;
}

void SetDeviceCredentials(DeviceCredentials credentials) {
  std::lock_guard<std::mutex> lock(Lock());
  Current().fallback = std::move(credentials);
}

void SetCameraCredentials(const std::string& key, DeviceCredentials credentials) {
  std::lock_guard<std::mutex> lock(Lock());
  Current().cameras[Upper(key)] = std::move(credentials);
}

void ClearCameraCredentials(const std::string& key) {
  std::lock_guard<std::mutex> lock(Lock());
  Current().cameras.erase(Upper(key));
}

void ClearAllCameraCredentials() {
  std::lock_guard<std::mutex> lock(Lock());
  Current().cameras.clear();
}

bool HasCameraCredentials(const std::string& key) {
  std::lock_guard<std::mutex> lock(Lock());
  return Current().cameras.count(Upper(key)) != 0;
}

std::vector<std::string> CameraCredentialKeys() {
  std::lock_guard<std::mutex> lock(Lock());
  std::vector<std::string> keys;
  for (const auto& entry : Current().cameras) keys.push_back(entry.first);
  return keys;
}

DeviceCredentials CredentialsForCamera(const CameraRecord& camera) {
  static constexpr uint8_t kNoMac[6] = {};
  const bool has_mac = std::char_traits<char>::compare(reinterpret_cast<const char*>(camera.mac),
                                                       reinterpret_cast<const char*>(kNoMac), 6) != 0;
  const std::string mac = has_mac ? FormatMac(camera.mac) : std::string();
  const std::string address = Upper(camera.ip_address);
  std::lock_guard<std::mutex> lock(Lock());
  const Setting& s = Current();
  if (has_mac) {
    const auto it = s.cameras.find(mac);
    if (it != s.cameras.end()) return it->second;
  }
  if (!address.empty()) {
    const auto it = s.cameras.find(address);
    if (it != s.cameras.end()) return it->second;
  }
  return s.fallback;
}

}  // namespace orv
