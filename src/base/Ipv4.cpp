#include "base/Ipv4.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace orv {

uint32_t ParseDottedNet(std::string_view text) {
  std::string copy(text);
  return inet_addr(copy.c_str());
}

uint32_t ParseDottedHost(std::string_view text) { return ntohl(ParseDottedNet(text)); }

bool ParseStrictDottedHost(std::string_view text, uint32_t& host) {
  if (text.find('\0') != std::string_view::npos) return false;
  const std::string copy(text);
  in_addr a{};
  if (inet_pton(AF_INET, copy.c_str(), &a) != 1) return false;
  host = ntohl(a.s_addr);
  return true;
}

std::string FormatDottedNet(uint32_t net) {
  char buf[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = net;
  inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

std::string FormatDottedHost(uint32_t host) { return FormatDottedNet(htonl(host)); }
uint32_t NetToHost(uint32_t net) { return ntohl(net); }
uint32_t HostToNet(uint32_t host) { return htonl(host); }

namespace {

bool IsContiguousMask(uint32_t mask) { return mask != 0 && (~mask & (~mask + 1)) == 0; }

// Why `host` cannot be a camera's or a gateway's address in `mask`'s subnet; empty if it can.
std::string UnusableAddress(uint32_t host, uint32_t mask) {
  if (host == 0) return "is 0.0.0.0";
  if ((host >> 24) == 0) return "is in the 0.0.0.0/8 block";
  if ((host >> 24) == 127) return "is a loopback address";
  if (host >= 0xE0000000u) return host >= 0xF0000000u ? "is a reserved or broadcast address" : "is a multicast address";
  if (mask != 0xFFFFFFFFu && mask != 0xFFFFFFFEu) {
    if ((host & ~mask) == 0) return "is the network address of its subnet";
    if ((host & ~mask) == ~mask) return "is the broadcast address of its subnet";
  }
  return {};
}

}  // namespace

IpPlanCheck CheckStaticIpPlan(uint32_t first, uint32_t count, uint32_t mask, uint32_t gateway) {
  if (!IsContiguousMask(mask))
    return {IpField::kMask, "Subnet mask " + FormatDottedHost(mask) +
                                " is not a subnet mask: its one bits must come first, without a gap."};
  if (count == 0) count = 1;
  const uint64_t last64 = uint64_t{first} + count - 1;
  if (last64 > 0xFFFFFFFFu)
    return {IpField::kAddress,
            "IP address " + FormatDottedHost(first) + " leaves no room for " + std::to_string(count) + " cameras."};
  const auto last = static_cast<uint32_t>(last64);
  if ((first & mask) != (last & mask))
    return {IpField::kAddress, "IP address: " + FormatDottedHost(first) + " - " + FormatDottedHost(last) + " for " +
                                   std::to_string(count) + " cameras leaves the subnet " +
                                   FormatDottedHost(first & mask) + "/" + FormatDottedHost(mask) + "."};
  for (uint32_t k = 0; k < count; ++k) {
    const std::string why = UnusableAddress(first + k, mask);
    if (!why.empty()) return {IpField::kAddress, "IP address " + FormatDottedHost(first + k) + " " + why + "."};
  }
  if (const std::string why = UnusableAddress(gateway, mask); !why.empty())
    return {IpField::kGateway, "Gateway " + FormatDottedHost(gateway) + " " + why + "."};
  if ((gateway & mask) != (first & mask))
    return {IpField::kGateway, "Gateway " + FormatDottedHost(gateway) + " is not in the subnet " +
                                   FormatDottedHost(first & mask) + "/" + FormatDottedHost(mask) +
                                   " of the IP address."};
  return {};
}

std::string DescribeStaticIpPlan(uint32_t first, uint32_t count, uint32_t mask, uint32_t gateway) {
  std::string text = FormatDottedHost(first);
  if (count > 1) text += " \u2013 " + FormatDottedHost(first + count - 1);
  return text + ", mask " + FormatDottedHost(mask) + ", gateway " + FormatDottedHost(gateway);
}

}  // namespace orv
