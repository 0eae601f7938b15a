#pragma once
// The queries that complete camera records over HTTP: the unicast probe (CGI identity and
// IP settings of an address that may or may not be a camera) and the full-info query (PSIA
// firmware version and date of a delivered camera), offered to the discovery engine as its
// CameraQueries and as pool jobs of their own. The exchanges themselves are the protocols'
// (protocols/cgi, protocols/psia); this puts them together for discovery.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/CameraQueries.h"
#include "discovery/DiscoveryReceiver.h"
#include "model/CameraRecord.h"
#include "model/DeviceCredentials.h"
#include "net/NeighbourRoom.h"
#include "net/auth/HttpAuth.h"
#include "net/tls/KnownCameras.h"
#include "protocols/CameraHttp.h"
#include "protocols/cgi/Cgi.h"
#include "protocols/psia/Psia.h"

namespace orv {

class CHttpClient;

// The data of one query job; freed by the job when it ends. A probe job hands its record to
// the receiver when the address answers as a camera.
struct QueryJob {
  CameraQueries* queries = nullptr;  // not owned: the session's (CameraSession::Queries)
  DiscoveryReceiver* receiver = nullptr;
  CameraRecord camera;  // the job's own: a probe's candidate, or a copy of a delivered camera
  // Not owned. When it turns true the job's exchanges end at once and fail. Null: none.
  const std::atomic<bool>* cancel = nullptr;
};

// The discovery engine's queries over HTTP, with a session's credentials and authentication
// table (not owned; both guard themselves and must outlive the queries). One object serves
// the session's engine on all its workers. ProbeAddress tries the record's probe_ports in
// turn; the record keeps the port that answered. QueryFullInfo of a camera on the PC's own
// subnet waits for room in the neighbour table when the kernel had none (NeighbourRoom).
class HttpCameraQueries final : public CameraQueries {
 public:
  // `known` (the pinned HTTPS keys) and `https_first` are the session's; null: pins of each
  // client alone, and no HTTPS first.
  HttpCameraQueries(const SessionCredentials& credentials, AuthCache& auth, KnownCameras* known = nullptr,
                    const std::atomic<bool>* https_first = nullptr)
      : credentials_(credentials), auth_(auth), known_(known), https_first_(https_first) {}

  bool ProbeAddress(CameraRecord& record, DiscoveryReceiver& receiver, const std::atomic<bool>* cancel) override;
  void QueryFullInfo(CameraRecord& record, DiscoveryReceiver& receiver, const std::atomic<bool>* cancel) override;

 private:
  // Gives `client` what every query of a camera is made with: the cancel flag, the camera's
  // account, the session's schemes and pins, its MAC and HTTPS first.
  void UseSession(CHttpClient& client, const CameraRecord& record, const std::atomic<bool>* cancel) const;
  const SessionCredentials& credentials_;
  AuthCache& auth_;
  KnownCameras* known_;
  const std::atomic<bool>* https_first_;
  NeighbourRoom neighbours_;  // shared by the session's workers
};

// The reason beside "Not Available" when the neighbour table had no room within its limit.
inline constexpr const char* kNoNeighbourRoomText = "no room in the system's neighbour table";

// Pool job bodies: the probe and the query of one job's record through the job's queries;
// each frees its job.
int RunUnicastProbe(QueryJob* job);
int RunFullInfoQuery(QueryJob* job);

}  // namespace orv
