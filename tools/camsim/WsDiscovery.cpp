// WS-Discovery on port 3702: ProbeMatches from every camera that speaks ONVIF.
#include <arpa/inet.h>
#include <net/if.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "LogText.h"
#include "Onvif.h"
#include "Simulator.h"
#include "SimulatorSockets.h"

namespace camsim {

bool Simulator::OpenWsDiscovery(std::string& error) {
  if (std::none_of(options_.cameras.begin(), options_.cameras.end(),
                   [](const SimCamera& c) { return c.onvif != OnvifMode::kOff; }))
    return true;
  ws_fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int on = 1;
  setsockopt(ws_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(ws_fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(3702);
  if (::bind(ws_fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    error = std::string("cannot bind UDP port 3702: ") + std::strerror(errno);
    return false;
  }
  // The group on every interface of the namespace (there is no default route to choose one).
  if (struct if_nameindex* names = if_nameindex()) {
    for (struct if_nameindex* n = names; n->if_index != 0; ++n) {
      ip_mreqn group{};
      group.imr_multiaddr.s_addr = htonl(0xEFFFFFFA);  // 239.255.255.250
      group.imr_ifindex = static_cast<int>(n->if_index);
      setsockopt(ws_fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group);
    }
    if_freenameindex(names);
  }
  loop_.Add(ws_fd_, EPOLLIN, Tag(kTagWs, 0));
  return true;
}

void Simulator::OnWsDiscoveryReadable() {
  std::vector<char> buf(65536);
  for (int budget = 0; budget < 256; ++budget) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n =
        ::recvfrom(ws_fd_, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;
    std::string message_id;
    if (!IsOnvifProbe(std::string_view(buf.data(), static_cast<size_t>(n)), message_id)) {
      Log("ws-datagram from=" + Endpoint(from) + " size=" + std::to_string(n));
      continue;
    }
    Log("ws-probe from=" + Endpoint(from) + " id=" + Escape(message_id));
    for (const SimCamera& c : options_.cameras) {
      if (c.onvif == OnvifMode::kOff || c.reply_silent) continue;
      const std::string match = BuildProbeMatch(c, message_id);
      // From the camera's own address, to the prober (the namespace serves its subnet).
      if (SendVia(ws_fd_, from, match.data(), match.size(), 0, c.address) < 0)
        Log(std::string("error ws-send ") + std::strerror(errno));
      StartWsHostile(static_cast<size_t>(&c - options_.cameras.data()), from, message_id);
    }
  }
}

void Simulator::SendWsText(size_t index, const sockaddr_in& to, const std::string& text) {
  if (SendVia(ws_fd_, to, text.data(), text.size(), 0, options_.cameras[index].address) < 0)
    Log(std::string("error ws-send ") + std::strerror(errno));
}

}  // namespace camsim
