#include "net/Adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace orv {

std::vector<Adapter> ReadAdapters() {
  std::vector<Adapter> result;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return result;
  std::set<std::string> seen_interfaces, seen_addresses;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !it->ifa_name) continue;
    if (!(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK)) continue;
    // Only the first address of each interface counts, as with one adapter's address list.
    // A labelled address ("eth0:1") belongs to the interface before the colon: it is one
    // more address of that adapter, not an adapter of its own.
    std::string interface_name(it->ifa_name);
    interface_name = interface_name.substr(0, interface_name.find(':'));
    if (!seen_interfaces.insert(interface_name).second) continue;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
    if (sin->sin_addr.s_addr == 0) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text) || !seen_addresses.insert(text).second) continue;
    uint32_t mask = 0;
    if (it->ifa_netmask && it->ifa_netmask->sa_family == AF_INET)
      mask = reinterpret_cast<const sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr;
    result.push_back(Adapter{text, sin->sin_addr.s_addr, mask, static_cast<int>(if_nametoindex(it->ifa_name))});
  }
  freeifaddrs(list);
  std::sort(result.begin(), result.end(), [](const Adapter& a, const Adapter& b) { return a.address < b.address; });
  return result;
}

bool IsBroadcastFor(const std::vector<Adapter>& adapters, uint32_t destination_net) {
  if (destination_net == INADDR_BROADCAST) return true;
  for (const Adapter& a : adapters)
    if (a.mask_net != INADDR_BROADCAST && (destination_net & a.mask_net) == (a.address_net & a.mask_net) &&
        (destination_net | a.mask_net) == INADDR_BROADCAST)
      return true;
  return false;
}

bool IsOnAdapterSubnet(const std::vector<Adapter>& adapters, uint32_t address_host) {
  const uint32_t net = htonl(address_host);
  for (const Adapter& a : adapters)
    if (a.mask_net != 0 && (net & a.mask_net) == (a.address_net & a.mask_net)) return true;
  return false;
}

std::set<std::string> ReadAdapterAddresses() {
  std::set<std::string> result;
  for (const Adapter& adapter : ReadAdapters()) result.insert(adapter.address);
  return result;
}

}  // namespace orv
