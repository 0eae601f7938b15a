// The vendor's datagrams on port 4079: discovery answers and set-IP requests, each answer
// from the camera's own address, by unicast or broadcast as the camera answers.
#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "LogText.h"
#include "Simulator.h"
#include "SimulatorSockets.h"
#include "Wire.h"

namespace camsim {

ssize_t SendVia(int fd, const sockaddr_in& to, const void* data, size_t size, int if_index, uint32_t source) {
  iovec vector{const_cast<void*>(data), size};
  alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr h{};
  h.msg_name = const_cast<sockaddr_in*>(&to);
  h.msg_namelen = sizeof to;
  h.msg_iov = &vector;
  h.msg_iovlen = 1;
  if (if_index != 0 || source != 0) {
    h.msg_control = control;
    h.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&h);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = if_index;
    info.ipi_spec_dst.s_addr = htonl(source);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
  }
  return ::sendmsg(fd, &h, MSG_NOSIGNAL);
}

void Simulator::SendDatagram(const sockaddr_in& to, const uint8_t* data, size_t size) {
  udp_out_.push_back(Datagram{to, std::vector<uint8_t>(data, data + size)});
  if (!udp_waiting_out_) FlushUdp();
}

void Simulator::FlushUdp() {
  while (!udp_out_.empty()) {
    const Datagram& d = udp_out_.front();
    ssize_t n = SendVia(udp_fd_, d.to, d.bytes.data(), d.bytes.size(), d.if_index, d.source);
    if (n < 0 && d.source != 0 && (errno == EINVAL || errno == EADDRNOTAVAIL))
      // The camera's own address cannot be the source here: send from the interface's.
      n = SendVia(udp_fd_, d.to, d.bytes.data(), d.bytes.size(), d.if_index, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)) break;
    udp_out_.pop_front();  // sent, or an error that a retry would not mend
  }
  const bool want_out = !udp_out_.empty();
  if (want_out != udp_waiting_out_) {
    loop_.Modify(udp_fd_, EPOLLIN | (want_out ? EPOLLOUT : 0u), Tag(kTagUdp, 0));
    udp_waiting_out_ = want_out;
  }
}

void Simulator::OnUdpReadable() {
  uint8_t buf[2048];
  for (int budget = 0; budget < 1024; ++budget) {
    Requester requester{};
    iovec vector{buf, sizeof buf};
    alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr h{};
    h.msg_name = &requester.from;
    h.msg_namelen = sizeof requester.from;
    h.msg_iov = &vector;
    h.msg_iovlen = 1;
    h.msg_control = control;
    h.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(udp_fd_, &h, MSG_DONTWAIT);
    if (n < 0) return;
    for (cmsghdr* c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c))
      if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
        in_pktinfo info;
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        requester.if_index = info.ipi_ifindex;
      }
    const sockaddr_in& from = requester.from;
    const std::span<const uint8_t> d(buf, static_cast<size_t>(n));
    if (IsDiscoveryRequest(d) && std::all_of(options_.cameras.begin(), options_.cameras.end(),
                                             [](const SimCamera& c) { return c.onvif == OnvifMode::kOnly; })) {
      Log("discovery from=" + Endpoint(from) + " unanswered");
    } else if (IsDiscoveryRequest(d)) {
      Log("discovery from=" + Endpoint(from));
      AnswerDiscovery(requester);
    } else if (static_cast<size_t>(n) == kSetIpSize && buf[0] == 0x42 && buf[3] == 4) {
      HandleSetIp(requester, buf, static_cast<size_t>(n));
    } else {
      Log("datagram from=" + Endpoint(from) + " size=" + std::to_string(n) +
          " hex=" + Hex(buf, std::min<size_t>(static_cast<size_t>(n), 128)));
    }
  }
}

void Simulator::SendAnswer(size_t index, const Requester& requester, const uint8_t* data, size_t size) {
  const SimCamera& c = options_.cameras[index];
  SendAnswer(c.AnswersByBroadcast(ntohl(requester.from.sin_addr.s_addr)), c.address, requester, data, size);
}

void Simulator::SendAnswer(bool by_broadcast, uint32_t source, const Requester& requester, const uint8_t* data,
                           size_t size) {
  // From the camera's own address, as a camera sends it (the namespace serves its subnet).
  Datagram d{requester.from, std::vector<uint8_t>(data, data + size), 0, source};
  if (by_broadcast) {
    // No route back to the sender: to everyone on the link it came from, on its port.
    d.to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    d.if_index = requester.if_index;
  }
  udp_out_.push_back(std::move(d));
  if (!udp_waiting_out_) FlushUdp();
}

void Simulator::AnswerDiscovery(const Requester& from) {
  for (size_t i = 0; i < options_.cameras.size(); ++i) {
    const SimCamera& c = options_.cameras[i];
    if (!down_[i]) SendJunkStream(i, from);  // also from a camera that never replies
    if (c.reply_silent || c.onvif == OnvifMode::kOnly || down_[i]) continue;
    int64_t delay = c.delay_ms;
    if (c.jitter_ms > 0) delay += std::uniform_int_distribution<int>(0, c.jitter_ms)(random_);
    if (delay == 0)
      SendReplies(i, from);
    else
      loop_.Schedule(delay, [this, i, from] { SendReplies(i, from); });
    RepeatReplies(i, from);
  }
}

void Simulator::SendReplies(size_t index, Requester to) {
  if (down_[index]) return;  // went down while its reply waited
  const SimCamera& c = options_.cameras[index];
  for (int size : c.extra_sizes) {
    // Something else on the port: a datagram of a foreign size, its bytes not a reply.
    std::vector<uint8_t> foreign(static_cast<size_t>(size), 0x5A);
    SendAnswer(index, to, foreign.data(), foreign.size());
  }
  const auto reply = BuildReply(c);  // built when sent: it shows the camera's current settings
  for (int k = 0; k <= c.duplicates; ++k) SendAnswer(index, to, reply.data(), reply.size());
}

void Simulator::HandleSetIp(const Requester& requester, const uint8_t* data, size_t size) {
  const sockaddr_in& from = requester.from;
  const auto request = ParseSetIpRequest(std::span<const uint8_t>(data, size));
  if (!request) {
    Log("datagram from=" + Endpoint(from) + " size=" + std::to_string(size) + " hex=" + Hex(data, size));
    return;
  }
  std::string line = "setip from=" + Endpoint(from) + " mac=" + MacText(request->mac) +
                     " type=" + std::to_string(request->type) + " ip=" + AddressText(request->address) +
                     " mask=" + AddressText(request->mask) + " gw=" + AddressText(request->gateway) + " zero=" +
                     (std::all_of(data + 8, data + 10, [](uint8_t b) { return b == 0; }) &&
                              std::all_of(data + 16, data + 28, [](uint8_t b) { return b == 0; }) &&
                              std::all_of(data + 36, data + 44, [](uint8_t b) { return b == 0; }) &&
                              std::all_of(data + 48, data + 60, [](uint8_t b) { return b == 0; })
                          ? "yes"
                          : "no");
  bool matched = false;
  for (size_t i = 0; i < options_.cameras.size(); ++i) {
    SimCamera& c = options_.cameras[i];
    if (std::memcmp(c.mac, request->mac, 6) != 0) continue;
    matched = true;
    if (c.impostor) {
      line += " answer=impostor";  // only the camera itself takes a set-IP
      continue;
    }
    if (down_[i]) {
      line += " answer=down";
      continue;
    }
    if (c.setip == SetIpMode::kSilent) {
      line += " answer=silent";
      continue;
    }
    if (c.setip == SetIpMode::kJunk) {
      line += " answer=junk";
      AnswerSetIpWithJunk(i, requester);
      continue;
    }
    if (c.setip == SetIpMode::kWrongType) {
      line += " answer=wrongtype";
      SendAnswer(i, requester, BuildSetIpAck(true).data(), 8);
      continue;
    }
    const uint32_t old_address = c.address;
    const bool by_broadcast = c.AnswersByBroadcast(ntohl(from.sin_addr.s_addr));
    if (request->type == 1) {
      c.flags = 1;
      c.address = request->address;
      c.mask = request->mask;
      c.gateway = request->gateway;
    } else if (request->type == 2 || request->type == 4) {
      c.flags = request->type;  // no DHCP server here: the address stays
    } else {
      line += " answer=bad-type";
      continue;
    }
    line += " answer=ack";
    MoveAfterDelay(i, old_address);
    // Answered the way the request reached it: by its settings before the change.
    SendAnswer(by_broadcast, old_address, requester, BuildSetIpAck(false).data(), 8);
  }
  if (!matched) line += " answer=no-camera";
  Log(line);
}

}  // namespace camsim
