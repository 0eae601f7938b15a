#pragma once
// The camera side of the port-4079 datagrams, written from the wire tables independently of
// the client's code, so that a test against the simulator catches an encoding fault in either.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "SimCamera.h"

namespace camsim {

inline constexpr size_t kReplySize = 108;
inline constexpr size_t kSetIpSize = 64;

// The exact discovery request: 42 01 00 02 00 00 00 01.
bool IsDiscoveryRequest(std::span<const uint8_t> datagram);

struct SetIpRequest {
  uint8_t mac[6];
  uint32_t type;     // 1 static, 2 DHCP, 4 APIPA
  uint32_t address;  // host order
  uint32_t mask;
  uint32_t gateway;
};
// A 64-byte set-IP request with its exact header, else nullopt.
std::optional<SetIpRequest> ParseSetIpRequest(std::span<const uint8_t> datagram);

std::array<uint8_t, kReplySize> BuildReply(const SimCamera& camera);
// The 8-byte acknowledgement (type 5), or with `wrong_type` a datagram of type 3.
std::array<uint8_t, 8> BuildSetIpAck(bool wrong_type);

}  // namespace camsim
