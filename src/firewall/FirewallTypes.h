#pragma once
// Numbers and names shared by the host-firewall classes.

#include <QString>

namespace orv {

// Protocol numbers of the firewall interface the classes keep.
inline constexpr int NET_FW_IP_PROTOCOL_TCP = 6;
inline constexpr int NET_FW_IP_PROTOCOL_UDP = 17;
inline constexpr int NET_FW_IP_PROTOCOL_ANY = 256;

// Cameras answer discovery from this port, by unicast to the port the request came from.
inline constexpr int kCameraReplySourcePort = 4079;

// "udp" / "tcp"; empty for a protocol that a source-port rule cannot name.
QString FirewallProtocolName(int protocol);

// Where a firewall keeps the rule: one zone, in its running or its saved configuration.
struct RuleSpot {
  QString zone;  // empty for a firewall without zones
  bool permanent = false;
  enum class State { kPresent, kMissing, kUnknown } state = State::kUnknown;
  bool added = false;  // added (or repaired) by this object
};

}  // namespace orv
