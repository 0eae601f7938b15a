#pragma once
// A discovery protocol of one broadcast request and fixed-size replies (the cameras' own on
// UDP port 4079): what the engine sends and how it reads what comes back. The engine keeps
// the sockets, the receive loop and the dispatcher; the discoverer knows only the bytes.
//
// Ownership: the engine's owner registers it (DiscoveryEngine::AddDiscoverer) and keeps it
// alive as long as the engine. Threads: every call is const and keeps no state, so any
// thread may call it; the engine calls IsReply on its receive thread for each datagram
// (keep it a cheap check of length and header), ParseReply on its dispatcher, the rest
// on its sender thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/CameraRecord.h"

namespace orv {

// The largest reply a broadcast discoverer may have: the engine keeps a backlog of replies
// as fixed copies of this size, with no allocation per reply.
inline constexpr size_t kMaxBroadcastReplyBytes = 128;

class BroadcastDiscoverer {
 public:
  virtual ~BroadcastDiscoverer() = default;

  // Its bit of kProtocolAll (DiscoveryProtocols.h).
  virtual uint32_t Protocol() const = 0;
  // The UDP port the request goes to (as a broadcast, from every adapter).
  virtual uint16_t Port() const = 0;
  virtual std::vector<uint8_t> BuildRequest() const = 0;
  // Every reply has exactly this many bytes, at most kMaxBroadcastReplyBytes.
  virtual size_t ReplySize() const = 0;
  // Whether `datagram` is a reply: its length and header.
  virtual bool IsReply(std::span<const uint8_t> datagram) const = 0;
  // The record of a reply (ReplySize bytes that passed IsReply) received on the adapter
  // `local_address`; null if none. The engine marks its sender and address trust.
  virtual CameraRecordPtr ParseReply(std::span<const uint8_t> reply, const char* local_address) const = 0;
};

}  // namespace orv
