#pragma once
// Whether addresses of the PC's own link are in use, asked without privileges: one small
// datagram to each (the discard port, 9) makes the kernel ask the link who holds it (ARP),
// and after a short wait the neighbour table says which were answered. A host that answers
// with "port unreachable" counts too. An address off every local subnet is not asked (its
// answer would be the router's).
//
// Threads: any thread; each call uses sockets of its own. It waits `wait_ms` at the most,
// whatever the network does, and sends one datagram per address (at most kMaxAddresses).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

enum class AddressUse {
  kFree,     // nobody answered for it
  kInUse,    // a host answered for it
  kOffLink,  // not on a local adapter's subnet: not asked
};

struct AddressProbeResult {
  AddressUse use = AddressUse::kFree;
  std::string mac;  // kInUse: the MAC that answered, when the neighbour table holds it
};

inline constexpr size_t kMaxProbedAddresses = 4096;

// One result per address (host order), in order; addresses past kMaxProbedAddresses are not
// asked and read kFree.
std::vector<AddressProbeResult> ProbeAddresses(const std::vector<uint32_t>& addresses, int wait_ms = 1000);

}  // namespace orv
