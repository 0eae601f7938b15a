#pragma once
// The setting `device credentials`: the user name and password that camera requests send
// (HTTP Basic, or Digest for cameras that ask for it). One default for the whole process,
// and optionally credentials of single cameras, keyed by MAC address (the app's dialog)
// or by address (the CLI's netrc file): a request uses its camera's own credentials when
// it has them, else the default.
//
// Threads: any thread may read or replace the setting at any time (one mutex guards it);
// jobs read it once per request, so a change applies to the next request. The password is
// never logged, shown in an error text or written to a file by the core.

#include <string>
#include <vector>

namespace orv {

struct CameraRecord;

struct DeviceCredentials {
  std::string user;
  std::string password;
};

// The built-in values, used until something replaces them.
DeviceCredentials DefaultDeviceCredentials();

// The current default. On first use it starts from the built-in values, replaced by the
// environment variables ORVANDEL_USER and ORVANDEL_PASSWORD where they are set.
DeviceCredentials GetDeviceCredentials();
void SetDeviceCredentials(DeviceCredentials credentials);

// Credentials of one camera. `key` is a MAC address ("02:00:00:00:00:0A", any case) or an
// IPv4 address text; keys are compared ignoring case.
void SetCameraCredentials(const std::string& key, DeviceCredentials credentials);
void ClearCameraCredentials(const std::string& key);
void ClearAllCameraCredentials();
bool HasCameraCredentials(const std::string& key);
// The keys that have credentials of their own, upper case.
std::vector<std::string> CameraCredentialKeys();

// What a request to `camera` sends: the credentials of its MAC address, else of its
// address, else the default.
DeviceCredentials CredentialsForCamera(const CameraRecord& camera);

}  // namespace orv
