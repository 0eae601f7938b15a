#include "net/LinkIdentity.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "base/Ipv4.h"
#include "model/CameraRecord.h"
#include "net/Adapters.h"

namespace orv {
namespace {

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

std::string NeighbourMacOf(const std::string& address) {
  uint32_t host = 0;
  if (!ParseStrictDottedHost(address, host)) return {};
  // The entry lives on the adapter whose subnet holds the address; an address off every
  // local subnet is reached through a router and has no entry of its own.
  const std::vector<Adapter> adapters = ReadAdapters();
  const Adapter* on = nullptr;
  for (const Adapter& a : adapters)
    if (a.mask_net != 0 && ((HostToNet(host) ^ a.address_net) & a.mask_net) == 0) on = &a;
  if (!on) return {};
  arpreq request{};
  auto* protocol = reinterpret_cast<sockaddr_in*>(&request.arp_pa);
  protocol->sin_family = AF_INET;
  protocol->sin_addr.s_addr = HostToNet(host);
  if (!::if_indextoname(static_cast<unsigned>(on->if_index), request.arp_dev)) return {};
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  const int rc = ::ioctl(fd, SIOCGARP, &request);
  ::close(fd);
  if (rc != 0 || !(request.arp_flags & ATF_COM)) return {};
  uint8_t mac[6];
  std::memcpy(mac, request.arp_ha.sa_data, sizeof mac);
  return FormatKnownMac(mac);
}

LinkIdentity JudgeLinkMac(const std::string& address, const std::string& claimed_mac) {
  LinkIdentity out;
  if (claimed_mac.empty()) return out;
  out.link_mac = NeighbourMacOf(address);
  if (out.link_mac.empty()) return out;
  out.verdict = out.link_mac == Upper(claimed_mac) ? LinkVerdict::kSame : LinkVerdict::kOther;
  return out;
}

std::string LinkMacMismatchText(const std::string& link_mac, const std::string& claimed_mac) {
  return "answered by MAC " + link_mac + ", not " + Upper(claimed_mac);
}

}  // namespace orv
