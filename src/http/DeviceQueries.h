#pragma once
// Pool jobs that complete camera records over HTTP: the unicast probe (CGI identity and IP
// settings of an address that may or may not be a camera) and the full-info query (PSIA
// firmware version and date of a delivered camera). Also the camera base URL and the key
// look-up of CGI answers, shared with the device commands.

#include <cstdint>
#include <string>
#include <string_view>

#include "discovery/CameraRecord.h"
#include "discovery/DiscoveryReceiver.h"

namespace orv {

inline constexpr uint32_t kMsgCamera = 1124;  // WM_USER + 100

class CHttpClient;

// The data of one query job; freed by the job when it ends. A probe job owns its record
// until the receiver takes it; a dropped job (pool stopped) releases it with the job.
struct QueryJob {
  DiscoveryReceiver* window = nullptr;
  uint32_t message = 0;
  CameraRecord* camera = nullptr;
  bool owns_camera = false;

  QueryJob() = default;
  QueryJob(const QueryJob&) = delete;
  QueryJob& operator=(const QueryJob&) = delete;
  ~QueryJob() {
    if (owns_camera) delete camera;
  }
};

// "http://" + address, plus ":port" unless the port is 0 or 80.
std::string CameraBaseUrl(const CameraRecord& camera);

int RunUnicastProbe(QueryJob* job);
int RunFullInfoQuery(QueryJob* job);

}  // namespace orv
