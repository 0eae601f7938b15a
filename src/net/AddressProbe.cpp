#include "net/AddressProbe.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "base/Ipv4.h"
#include "net/Adapters.h"
#include "net/LinkIdentity.h"

namespace orv {

std::vector<AddressProbeResult> ProbeAddresses(const std::vector<uint32_t>& addresses, int wait_ms) {
  std::vector<AddressProbeResult> results(addresses.size());
  const std::vector<Adapter> adapters = ReadAdapters();
  std::vector<int> sockets(addresses.size(), -1);
  for (size_t i = 0; i < addresses.size() && i < kMaxProbedAddresses; ++i) {
    if (!IsOnAdapterSubnet(adapters, addresses[i])) {
      results[i].use = AddressUse::kOffLink;
      continue;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) continue;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = HostToNet(addresses[i]);
    static constexpr char kProbe[] = "orvandel address probe";
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 ||
        ::send(fd, kProbe, sizeof kProbe - 1, MSG_NOSIGNAL) < 0) {
      ::close(fd);
      continue;
    }
    sockets[i] = fd;
  }
  // The answers of the link take a few milliseconds; the kernel's own questions go on for
  // about three seconds for an address nobody holds, and are not waited for.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(wait_ms, 0));
  while (std::chrono::steady_clock::now() < deadline) ::poll(nullptr, 0, 50);
  for (size_t i = 0; i < sockets.size(); ++i) {
    if (sockets[i] < 0) continue;
    // A host that holds the address and has no discard service says so.
    char byte;
    const bool refused = ::recv(sockets[i], &byte, 1, MSG_DONTWAIT) < 0 && errno == ECONNREFUSED;
    ::close(sockets[i]);
    const std::string mac = NeighbourMacOf(FormatDottedHost(addresses[i]));
    if (refused || !mac.empty()) results[i] = {AddressUse::kInUse, mac};
  }
  return results;
}

}  // namespace orv
