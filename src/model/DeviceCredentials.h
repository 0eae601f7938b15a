#pragma once
// The credentials that camera requests send (HTTP Basic, or Digest for cameras that ask for
// it): one default, and optionally credentials of single cameras, keyed by MAC address
// (the app's dialog) or by address (the CLI's netrc file). A request uses its camera's own
// credentials when it has them, else the default. Each session holds one set
// (ops/CameraSession); the windows and the CLI fill it, the commands read it when they
// build a camera's request and take a copy.
//
// Threads: any thread may read or change a SessionCredentials at any time (its own mutex
// guards it); a request reads it once, so a change applies to the next one. The password is
// never logged, shown in an error text or written to a file by the core.

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orv {

struct CameraRecord;

struct DeviceCredentials {
  std::string user;
  std::string password;
};

// The built-in values: the account the cameras ship with.
DeviceCredentials DefaultDeviceCredentials();
// The built-in values, replaced by the environment variables ORVANDEL_USER and
// ORVANDEL_PASSWORD where they are set: what a new session starts from.
DeviceCredentials StartingDeviceCredentials();

class SessionCredentials {
 public:
  explicit SessionCredentials(DeviceCredentials fallback = StartingDeviceCredentials());
  SessionCredentials(const SessionCredentials&) = delete;
  SessionCredentials& operator=(const SessionCredentials&) = delete;

  // The default, sent to a camera without credentials of its own.
  DeviceCredentials Default() const;
  void SetDefault(DeviceCredentials credentials);

  // Credentials of one camera. `key` is a MAC address ("02:00:00:00:00:0A", any case) or
  // an IPv4 address text; keys are compared ignoring case.
  void SetCamera(const std::string& key, DeviceCredentials credentials);
  void ClearCamera(const std::string& key);
  void ClearAllCameras();
  bool HasCamera(const std::string& key) const;
  // The keys that have credentials of their own, upper case.
  std::vector<std::string> CameraKeys() const;

  // What a request to `camera` sends: the credentials of its MAC address, else of its
  // address, else the default.
  DeviceCredentials For(const CameraRecord& camera) const;

 private:
  mutable std::mutex lock_;
  DeviceCredentials fallback_;                        // lock_
  std::map<std::string, DeviceCredentials> cameras_;  // lock_; by upper-case key
};

}  // namespace orv
