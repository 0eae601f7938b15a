#pragma once
// WS-Discovery as the engine's multicast discoverer: the Probe for
// NetworkVideoTransmitters to 239.255.255.250:3702 (Soap.h), its ProbeMatches answers
// (OnvifXml.h) and the device-service query that completes a match (OnvifDevice.h).
//
// Ownership and threads: the camera session owns one and registers it with its engine. It
// holds the session's credentials and authentication table by reference (both guard
// themselves and must outlive it); every call may run on any thread, QueryDevice on many
// at once (see MulticastDiscoverer.h).

#include "discovery/MulticastDiscoverer.h"
#include "model/DeviceCredentials.h"
#include "net/auth/HttpAuth.h"

namespace orv {

class KnownCameras;

class WsDiscoverer final : public MulticastDiscoverer {
 public:
  WsDiscoverer(const SessionCredentials& credentials, AuthCache& auth, KnownCameras* known = nullptr)
      : credentials_(credentials), auth_(auth), known_(known) {}

  uint32_t Protocol() const override;
  uint32_t Group() const override;
  uint16_t Port() const override;
  std::string NewMessageId() const override;
  std::string BuildProbe(std::string_view message_id) const override;
  std::optional<std::vector<ProbedDevice>> ParseAnswer(std::string_view text, std::string_view message_id,
                                                       size_t* dropped) const override;
  size_t MaxMatchesPerMessage() const override;
  // GetDeviceInformation and GetNetworkInterfaces, with the record's credentials.
  bool QueryDevice(CameraRecord& record, const std::atomic<bool>* cancel) override;

 private:
  const SessionCredentials& credentials_;
  AuthCache& auth_;
  KnownCameras* known_;  // not owned; the session's pinned HTTPS keys (guards itself)
};

}  // namespace orv
