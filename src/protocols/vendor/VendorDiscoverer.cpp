#include "protocols/vendor/VendorDiscoverer.h"

#include "discovery/DiscoveryProtocols.h"

namespace orv {

uint32_t VendorDiscoverer::Protocol() const { return kProtocolBroadcast; }

std::vector<uint8_t> VendorDiscoverer::BuildRequest() const {
  const auto request = BuildDiscoveryRequest();
  return {request.begin(), request.end()};
}

}  // namespace orv
