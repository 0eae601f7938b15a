#pragma once
// The protocols of a broadcast discovery, as bits: what the user picks (DiscoveryEngine::
// SetProtocols) and what each registered discoverer answers to.

#include <cstdint>

namespace orv {

inline constexpr uint32_t kProtocolBroadcast = 1;  // the port-4079 request
inline constexpr uint32_t kProtocolOnvif = 2;      // WS-Discovery
inline constexpr uint32_t kProtocolAll = kProtocolBroadcast | kProtocolOnvif;

}  // namespace orv
