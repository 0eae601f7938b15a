#pragma once
// The setting `device credentials`: the user name and password that every camera request
// sends as HTTP Basic authorization. One copy for the whole process.
//
// Threads: any thread may read or replace the setting at any time; jobs read it once per
// request, so a change applies to the next request. The password is never logged, shown
// in an error text or written to a file by the core.

#include <string>

namespace orv {

struct DeviceCredentials {
  std::string user;
  std::string password;
};

// The built-in values, used until something replaces them.
DeviceCredentials DefaultDeviceCredentials();

// The current setting. On first use it starts from the built-in values, replaced by the
// environment variables ORVANDEL_USER and ORVANDEL_PASSWORD where they are set.
DeviceCredentials GetDeviceCredentials();
void SetDeviceCredentials(DeviceCredentials credentials);

}  // namespace orv
