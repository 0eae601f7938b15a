// The simulator's hostile cameras: answers that trickle or never end, a web server that
// never reads, junk datagrams around discovery and set-IP, replies that name an address
// other than the camera's own (and the sending of replies from the camera's own address,
// which that check needs). Each mode in a function of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Simulator.h"

namespace camsim {

bool ApplyHostileField(const std::string& key, const std::string& value, SimCamera& c, bool& ok) {
  if (key == "junk") {
    const size_t comma = value.find(',');
    ok = comma != std::string::npos;
    if (ok) {
      c.junk_interval_ms = std::atoi(value.substr(0, comma).c_str());
      c.junk_count = std::atoi(value.substr(comma + 1).c_str());
      ok = c.junk_interval_ms >= 0 && c.junk_interval_ms <= 600000 && c.junk_count >= 0 && c.junk_count <= 100000;
    }
    return true;
  }
  if (key == "claim") {
    ok = ParseAddress(value, c.claim);
    c.has_claim = ok;
    return true;
  }
  return false;
}

void Simulator::SendJunkStream(size_t index, sockaddr_in to) {
  const SimCamera& c = options_.cameras[index];
  for (int k = 0; k < c.junk_count; ++k)
    Schedule(int64_t{c.junk_interval_ms} * k, [this, to] {
      const std::vector<uint8_t> junk(20, 0x5A);
      SendDatagram(to, junk.data(), junk.size());
    });
}

void Simulator::AnswerSetIpWithJunk(const sockaddr_in& from) {
  for (int k = 0; k < 50; ++k)
    Schedule(200 * k, [this, from] {
      const uint8_t junk[4] = {0, 0, 0, 5};
      SendDatagram(from, junk, sizeof junk);
    });
}

ssize_t Simulator::SendFrom(const Datagram& d) {
  // A real camera answers from its own address. The camera namespace holds every address
  // of its subnet locally, so the source can be chosen; where it cannot (an address outside
  // the local route, such as one a camera moved to), the system's own source is used.
  if (d.from != 0 && IsLocalAddress(d.from)) {
    iovec iov{const_cast<uint8_t*>(d.bytes.data()), d.bytes.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = const_cast<sockaddr_in*>(&d.to);
    msg.msg_namelen = sizeof d.to;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* cm = CMSG_FIRSTHDR(&msg);
    cm->cmsg_level = IPPROTO_IP;
    cm->cmsg_type = IP_PKTINFO;
    cm->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(d.from);
    std::memcpy(CMSG_DATA(cm), &info, sizeof info);
    const ssize_t n = ::sendmsg(udp_fd_, &msg, MSG_NOSIGNAL);
    if (n >= 0 || (errno != EINVAL && errno != EADDRNOTAVAIL)) return n;
  }
  return ::sendto(udp_fd_, d.bytes.data(), d.bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&d.to),
                  sizeof d.to);
}

bool Simulator::IsLocalAddress(uint32_t address) {
  auto known = local_addresses_.find(address);
  if (known != local_addresses_.end()) return known->second;
  // An address this namespace can send from is one a socket can be bound to.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  const bool local = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (fd >= 0) ::close(fd);
  if (local_addresses_.size() > 100000) local_addresses_.clear();
  local_addresses_[address] = local;
  return local;
}

bool Simulator::StartHostileAnswer(Connection& c, const SimCamera& camera, const std::string& head,
                                   const std::string& body) {
  const uint64_t id = c.id;
  const int delay = camera.http_delay_ms < 0 ? 1000 : camera.http_delay_ms;
  switch (camera.http) {
    case HttpMode::kTrickle:
    case HttpMode::kTrickleBody: {
      auto all = std::make_shared<const std::string>(head + body);
      size_t start = 0;
      if (camera.http == HttpMode::kTrickleBody) {
        QueueOutput(id, head, false);
        start = head.size();
      }
      TrickleNext(id, all, start, delay);
      return true;
    }
    case HttpMode::kEndless:
      QueueOutput(id, "HTTP/1.1 200 OK\r\nServer: camsim\r\nContent-Type: text/plain\r\n\r\n", false);
      if (connections_.count(id)) {
        c.endless = true;
        if (c.out.empty()) FeedEndless(c);
      }
      return true;
    default:
      return false;
  }
}

void Simulator::TrickleNext(uint64_t id, std::shared_ptr<const std::string> bytes, size_t offset, int delay) {
  if (!connections_.count(id) || offset >= bytes->size()) return;
  Schedule(delay, [this, id, bytes, offset, delay] {
    const bool last = offset + 1 == bytes->size();
    QueueOutput(id, bytes->substr(offset, 1), last);
    if (!last) TrickleNext(id, bytes, offset + 1, delay);
  });
}

void Simulator::FeedEndless(Connection& c) {
  // One piece at a time, sent as the client takes it: the loop stays free for the others.
  c.out.assign(64 * 1024, 'x');
  c.out_offset = 0;
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP | EPOLLOUT;
  ev.data.u64 = (uint64_t{4} << 56) | c.id;  // a connection's tag
  epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, c.fd, &ev);
}

}  // namespace camsim
