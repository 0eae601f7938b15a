#pragma once
// The queries that complete camera records over HTTP: the unicast probe (CGI identity and
// IP settings of an address that may or may not be a camera) and the full-info query (PSIA
// firmware version and date of a delivered camera), offered to the discovery engine as its
// CameraQueries and as pool jobs of their own. Also the camera base URL and the key look-up
// of CGI answers, shared with the device commands.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/CameraQueries.h"
#include "discovery/DiscoveryReceiver.h"
#include "model/CameraRecord.h"

namespace orv {

class CHttpClient;

// The data of one query job; freed by the job when it ends. A probe job owns its record
// until the receiver takes it; a dropped job (pool stopped) releases it with the job.
struct QueryJob {
  DiscoveryReceiver* receiver = nullptr;
  CameraRecord* camera = nullptr;
  bool owns_camera = false;
  // Not owned. When it turns true the job's exchanges end at once and fail. Null: none.
  const std::atomic<bool>* cancel = nullptr;

  QueryJob() = default;
  QueryJob(const QueryJob&) = delete;
  QueryJob& operator=(const QueryJob&) = delete;
  ~QueryJob() {
    if (owns_camera) delete camera;
  }
};

inline constexpr const char* kCgiDeviceInfoPath = "/cgi-bin/httpapi/system.cgi?svc=deviceInfo&action=gets";
inline constexpr const char* kCgiIpAddressPath = "/cgi-bin/httpapi/system.cgi?svc=ipaddress&action=gets";
// The firmware version of a camera that refused our credentials, and the result text of
// a command it refused.
inline constexpr const char* kUnauthorizedText = "Unauthorized";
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

// The queries: each runs one exchange on `client` about `camera` and writes its answer
// into `camera`. The PSIA query then reports CameraUpdated to `receiver` (when not null).
bool QueryCgiDeviceInfo(CHttpClient& client, CameraRecord& camera);
bool QueryCgiIpAddress(CHttpClient& client, CameraRecord& camera);
void QueryPsiaDeviceInfo(CHttpClient& client, CameraRecord& camera, DiscoveryReceiver* receiver);

// The discovery engine's queries over HTTP. Stateless: one object serves every engine.
// ProbeAddress tries the record's probe_ports in turn; the record keeps the port that
// answered. QueryOnvifDevice is the ONVIF device service (SOAP over HTTP).
class HttpCameraQueries final : public CameraQueries {
 public:
  bool ProbeAddress(CameraRecord& record, DiscoveryReceiver& receiver, const std::atomic<bool>* cancel) override;
  void QueryFullInfo(CameraRecord& record, DiscoveryReceiver& receiver, const std::atomic<bool>* cancel) override;
  bool QueryOnvifDevice(CameraRecord& record, const std::atomic<bool>* cancel) override;
};
// The shared instance, for DiscoveryEngine's constructor.
CameraQueries& HttpQueries();

// Pool job bodies: the probe and the query of one job's record; each frees its job.
int RunUnicastProbe(QueryJob* job);
int RunFullInfoQuery(QueryJob* job);

}  // namespace orv
