#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace orv {

// One local IPv4 adapter: the first address of an interface that is up and not loopback.
struct Adapter {
  std::string address;       // dotted text
  uint32_t address_net = 0;  // network order
  uint32_t mask_net = 0;     // network order
  int if_index = 0;          // the interface's index (as IP_PKTINFO reports it)
};

// Whether `destination_net` is a broadcast address for these adapters: 255.255.255.255, or
// the directed broadcast of one adapter's subnet.
bool IsBroadcastFor(const std::vector<Adapter>& adapters, uint32_t destination_net);

// Whether `address_host` (host order) lies on the subnet of one of these adapters, so that
// reaching it takes a neighbour entry rather than a router.
bool IsOnAdapterSubnet(const std::vector<Adapter>& adapters, uint32_t address_host);

// Every adapter: no 0.0.0.0, no duplicates, in ascending order of the address text.
// Empty when the list cannot be read.
std::vector<Adapter> ReadAdapters();

// The addresses of ReadAdapters(), as dotted text.
std::set<std::string> ReadAdapterAddresses();

}  // namespace orv
