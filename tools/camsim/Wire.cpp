#include "Wire.h"

#include <algorithm>
#include <cstring>

namespace camsim {
namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
uint32_t Get32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
// Fixed-width text field: as many bytes as fit, the rest zero (no terminator when full).
void PutText(uint8_t* p, size_t width, const std::string& text) {
  std::memcpy(p, text.data(), std::min(width, text.size()));
}

}  // namespace

bool IsDiscoveryRequest(std::span<const uint8_t> d) {
  static constexpr uint8_t kRequest[8] = {0x42, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01};
  return d.size() == 8 && std::equal(d.begin(), d.end(), kRequest);
}

std::optional<SetIpRequest> ParseSetIpRequest(std::span<const uint8_t> d) {
  static constexpr uint8_t kHeader[8] = {0x42, 0x00, 0x00, 0x04, 0x00, 0x38, 0x00, 0x01};
  if (d.size() != kSetIpSize || !std::equal(d.begin(), d.begin() + 8, kHeader)) return std::nullopt;
  SetIpRequest r{};
  std::memcpy(r.mac, &d[10], 6);
  // Addresses travel in network order, which is the big-endian reading of the 4 bytes.
  r.address = Get32(&d[28]);
  r.type = Get32(&d[32]);
  r.mask = Get32(&d[44]);
  r.gateway = Get32(&d[60]);
  return r;
}

std::array<uint8_t, kReplySize> BuildReply(const SimCamera& c) {
  std::array<uint8_t, kReplySize> d{};
  Put16(&d[2], 3);
  // Bytes the client must ignore carry something, so that a client reading them shows.
  Put16(&d[4], kReplySize - 8);
  Put16(&d[6], 1);
  for (size_t i = 8; i < 16; ++i) d[i] = static_cast<uint8_t>(0xA0 + i);
  Put16(&d[16], c.port);
  std::memcpy(&d[18], c.mac, 6);
  Put32(&d[24], 0xDEADBEEF);
  Put32(&d[28], c.flags);
  Put32(&d[32], c.has_claim ? c.claim : c.address);
  Put32(&d[36], c.mask);
  Put32(&d[40], c.gateway);
  PutText(&d[44], 32, c.model);
  PutText(&d[76], 16, c.serial);
  PutText(&d[92], 16, c.name);
  if (c.header == HeaderFault::kMark) d[0] = 0x42;
  if (c.header == HeaderFault::kType) Put16(&d[2], 4);
  return d;
}

std::array<uint8_t, 8> BuildSetIpAck(bool wrong_type) {
  std::array<uint8_t, 8> d{};
  Put16(&d[2], wrong_type ? 3 : 5);
  return d;
}

}  // namespace camsim
