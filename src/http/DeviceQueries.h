#pragma once
// Pool jobs that complete camera records over HTTP: the unicast probe (CGI identity and IP
// settings of an address that may or may not be a camera) and the full-info query (PSIA
// firmware version and date of a delivered camera). Also the camera base URL and the key
// look-up of CGI answers, shared with the device commands.

#include <cstddef>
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

inline constexpr const char* kCgiDeviceInfoPath = "/cgi-bin/httpapi/system.cgi?svc=deviceInfo&action=gets";
inline constexpr const char* kCgiIpAddressPath = "/cgi-bin/httpapi/system.cgi?svc=ipaddress&action=gets";
inline constexpr const char* kPsiaDeviceInfoPath = "/PSIA/System/deviceInfo";
inline constexpr int kQueryConnectLimitMs = 1000;
inline constexpr int kQueryReceiveLimitMs = 1000;
// The queries' answers are a few lines of CGI text or a short XML document.
inline constexpr size_t kQueryBodyCap = 16 * 1024;

// "http://" + address, plus ":port" unless the port is 0 or 80.
std::string CameraBaseUrl(const CameraRecord& camera);

// Every line of a CGI answer that begins with `key` (which
// includes the "="), case as written: `fn(value)` for each, value untrimmed.
template <typename Fn>
void ForEachCgiLine(std::string_view body, Fn&& fn) {
  size_t pos = 0;
  while (pos < body.size()) {
    size_t stop = body.find_first_of("\r\n", pos);
    if (stop == std::string_view::npos) stop = body.size();
    if (stop > pos) fn(body.substr(pos, stop - pos));
    pos = stop + 1;
  }
}
// True when `line` holds `key`; `value` is then the rest of the line.
bool CgiKeyValue(std::string_view line, std::string_view key, std::string_view& value);

// The text between the first `open` and the first `close` tag; empty when either is
// missing or the closing tag comes first.
std::string XmlElementText(std::string_view body, std::string_view open, std::string_view close, bool* found = nullptr);

// The queries: each runs one exchange on `client` about `client.camera`.
bool QueryCgiDeviceInfo(CHttpClient& client);
bool QueryCgiIpAddress(CHttpClient& client);
void QueryPsiaDeviceInfo(CHttpClient& client);

int RunUnicastProbe(QueryJob* job);
int RunFullInfoQuery(QueryJob* job);

}  // namespace orv
