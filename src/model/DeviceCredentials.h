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
#include <set>
#include <string>
#include <vector>

namespace orv {

struct CameraRecord;

struct DeviceCredentials {
  std::string user;
  std::string password;
  // The user allowed this account to go to the camera as Basic authentication over plain
  // HTTP, where anyone on the network can read it. Without that word a camera that offers
  // nothing but Basic over plain HTTP gets no password (over HTTPS Basic is fine).
  bool plain_basic = false;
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

  // The default, sent to a camera without credentials of its own (with `plain_basic` as
  // AllowPlainBasicForAll says).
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
  // address, else the default; `plain_basic` set when the user allowed Basic over plain
  // HTTP for every camera or for this one (by MAC, else by address).
  DeviceCredentials For(const CameraRecord& camera) const;

  // The user's word on Basic over plain HTTP: for every camera (the CLI's --allow-basic),
  // or for single cameras (keys as for SetCamera; the windows' question).
  void AllowPlainBasicForAll(bool allowed);
  void AllowPlainBasic(const std::string& key, bool allowed);
  bool PlainBasicAllowed(const std::string& key) const;

 private:
  mutable std::mutex lock_;
  DeviceCredentials fallback_;                        // lock_
  std::map<std::string, DeviceCredentials> cameras_;  // lock_; by upper-case key
  bool plain_basic_for_all_ = false;                  // lock_
  std::set<std::string> plain_basic_;                 // lock_; upper-case keys
};

}  // namespace orv
