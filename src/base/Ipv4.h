#pragma once
// Dotted IPv4 texts and numbers. Stored addresses are in network byte order; arithmetic
// and range tests use host order and compare as unsigned 32-bit numbers. A text that
// does not parse reads as 255.255.255.255, as the socket library's classic conversion does.

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

uint32_t ParseDottedNet(std::string_view text);   // network order; INADDR_NONE when unparsable
uint32_t ParseDottedHost(std::string_view text);  // host order; 0xFFFFFFFF when unparsable
// Exactly four decimal octets ("192.168.0.10", no leading zeros, nothing before or after):
// the address in host order, or false.
bool ParseStrictDottedHost(std::string_view text, uint32_t& host);
std::string FormatDottedNet(uint32_t net);
std::string FormatDottedHost(uint32_t host);
uint32_t NetToHost(uint32_t net);
uint32_t HostToNet(uint32_t host);

// The static settings that a set-IP batch would send: `count` cameras get `first`,
// first + 1, ... (host order) with one mask and gateway. Refused, naming the field:
// a mask whose ones are not contiguous (or 0); an address or gateway that is 0, loopback,
// multicast or above, or the network or broadcast address of the subnet; an address
// range that leaves the subnet; a gateway outside the addresses' subnet.
enum class IpField { kNone, kAddress, kMask, kGateway };
struct IpPlanCheck {
  IpField field = IpField::kNone;  // kNone: the plan may be sent
  std::string reason;              // one sentence naming the field and the value
};
IpPlanCheck CheckStaticIpPlan(uint32_t first, uint32_t count, uint32_t mask, uint32_t gateway);
// "192.168.0.201 – 192.168.0.203, mask 255.255.255.0, gateway 192.168.0.1" (one address
// when count is 1).
std::string DescribeStaticIpPlan(uint32_t first, uint32_t count, uint32_t mask, uint32_t gateway);

}  // namespace orv
