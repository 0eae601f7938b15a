#pragma once
// The cameras' own discovery as the engine's broadcast discoverer: the 8-byte request to
// UDP port 4079 and its 108-byte replies (Datagrams.h). Stateless: any thread may use it
// (see BroadcastDiscoverer.h); the camera session owns one and registers it.

#include "discovery/BroadcastDiscoverer.h"
#include "protocols/vendor/Datagrams.h"

namespace orv {

static_assert(kDiscoveryReplySize <= kMaxBroadcastReplyBytes, "the engine copies replies into fixed buffers");

class VendorDiscoverer final : public BroadcastDiscoverer {
 public:
  uint32_t Protocol() const override;
  uint16_t Port() const override { return kCameraPort; }
  std::vector<uint8_t> BuildRequest() const override;
  size_t ReplySize() const override { return kDiscoveryReplySize; }
  bool IsReply(std::span<const uint8_t> datagram) const override { return IsDiscoveryReply(datagram); }
  CameraRecordPtr ParseReply(std::span<const uint8_t> reply, const char* local_address) const override {
    return ParseDiscoveryReply(reply, local_address);
  }
};

}  // namespace orv
