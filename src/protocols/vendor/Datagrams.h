#pragma once
// The cameras' datagram protocol on UDP port 4079: the discovery request and its 108-byte
// replies, and the set-IP request with its 8-byte acknowledgement. Multi-byte integers are
// big-endian; addresses travel in network order as in an IP header.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>

#include "discovery/ClaimedAddress.h"  // the trust of the address a reply names
#include "model/CameraRecord.h"
#include "protocols/Addressing.h"

namespace orv {

inline constexpr uint16_t kCameraPort = 4079;
inline constexpr size_t kDiscoveryRequestSize = 8;
inline constexpr size_t kDiscoveryReplySize = 108;
inline constexpr size_t kSetIpRequestSize = 64;
inline constexpr size_t kSetIpReplySize = 8;

inline constexpr uint16_t kTypeDiscoveryRequest = 2;
inline constexpr uint16_t kTypeDiscoveryReply = 3;
inline constexpr uint16_t kTypeSetIpRequest = 4;
inline constexpr uint16_t kTypeSetIpReply = 5;

std::array<uint8_t, kDiscoveryRequestSize> BuildDiscoveryRequest();

// Exactly 108 bytes with mark 0x00 0x00 and type 3.
bool IsDiscoveryReply(std::span<const uint8_t> datagram);

// A reply datagram as a record: nullptr unless it is exactly 108 bytes with mark 0x00 0x00
// and type 3. `local_address` is the adapter address whose socket received it.
CameraRecordPtr ParseDiscoveryReply(std::span<const uint8_t> datagram, const char* local_address);

// Address, mask and gateway in network order.
std::array<uint8_t, kSetIpRequestSize> BuildSetIpRequest(const uint8_t mac[6], Addressing addressing, uint32_t address,
                                                         uint32_t mask, uint32_t gateway);

// 1: an acknowledgement (bytes 0-1 zero, type 5); 0: another 8-byte datagram.
bool IsSetIpAcknowledgement(std::span<const uint8_t> datagram);

// The set-IP exchange from the adapter `local_address`; true when acknowledged. The
// acknowledgement comes by unicast, or by broadcast from a camera that cannot reach this PC
// by unicast. It must come within kSetIpAnswerLimitMs of the request, whatever else arrives
// meanwhile: datagrams of another size are read off and ignored, an 8-byte one that is no
// acknowledgement fails the exchange. `cancel` (not owned; may be null) turning true ends
// the wait within kSetIpCancelSliceMs, with failure.
inline constexpr int kSetIpAnswerLimitMs = 1000;
inline constexpr int kSetIpCancelSliceMs = 50;
bool SetIpByDatagram(const char* local_address, const uint8_t mac[6], Addressing addressing, uint32_t address,
                     uint32_t mask, uint32_t gateway, const std::atomic<bool>* cancel = nullptr);

}  // namespace orv
