#pragma once
// ARP frames on the cameras' link (Ethernet, IPv4): a request read from a frame, and the
// frames the simulator sends for its cameras. Addresses in host order, as in SimCamera.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace camsim {

inline constexpr size_t kArpFrameSize = 42;  // Ethernet header and an Ethernet/IPv4 ARP packet

using ArpFrame = std::array<uint8_t, kArpFrameSize>;

struct ArpRequest {
  uint8_t sender_mac[6];
  uint32_t sender = 0;
  uint32_t target = 0;
};

// A whole Ethernet frame; nullopt unless it is an Ethernet/IPv4 ARP request (anything after
// the packet, such as padding, is ignored).
std::optional<ArpRequest> ParseArpRequest(const uint8_t* frame, size_t size);
// The reply to `request` that `mac` holds its target, sent from `mac` to the asker.
ArpFrame BuildArpReply(const ArpRequest& request, const uint8_t mac[6]);
// A gratuitous request to everyone on the link: `mac` holds `address` now.
ArpFrame BuildGratuitousArp(uint32_t address, const uint8_t mac[6]);

}  // namespace camsim
