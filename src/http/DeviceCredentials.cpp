#include "http/DeviceCredentials.h"

#include <cstdlib>
#include <mutex>

namespace orv {
namespace {

// The factory account the cameras ship with; sites that change it set the environment or
// the app's dialog.
constexpr const char* kDefaultUser = "camadm";
constexpr const char* kDefaultPassword = "orv4pw";

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

DeviceCredentials& Current() {
  static DeviceCredentials current = [] {
    DeviceCredentials c = DefaultDeviceCredentials();
    if (const char* user = std::getenv("ORVANDEL_USER")) c.user = user;
    if (const char* password = std::getenv("ORVANDEL_PASSWORD")) c.password = password;
    return c;
  }();
  return current;
}

}  // namespace

DeviceCredentials DefaultDeviceCredentials() { return {kDefaultUser, kDefaultPassword}; }

DeviceCredentials GetDeviceCredentials() {
  std::lock_guard<std::mutex> lock(Lock());
  return Current();
}

void SetDeviceCredentials(DeviceCredentials credentials) {
  std::lock_guard<std::mutex> lock(Lock());
  Current() = std::move(credentials);
}

}  // namespace orv
