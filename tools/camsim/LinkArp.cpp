// The cameras' link (--link IFNAME): the simulator answers ARP on that interface itself, so
// that each camera's address is held by the camera's own MAC, as on a real network, and the
// address follows the camera when it moves. Any other address the namespace serves is held
// by the interface's own MAC, as the kernel answered before. The kernel answers no ARP on
// the interface meanwhile (arp_ignore 8); its setting is put back when the simulator ends.
//
// Frames for a camera's MAC reach the namespace only when the interface takes frames for
// other hosts as its own (promiscuous, and an ingress rule that rewrites their destination):
// that is the lab's part (NetLab, scripts/lab.sh).
#include "LinkArp.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "Simulator.h"
#include "SimulatorSockets.h"

namespace camsim {
namespace {

constexpr uint16_t kEtherArp = 0x0806, kEtherIp = 0x0800;
constexpr uint16_t kRequest = 1, kReply = 2;
constexpr size_t kMaxLinkQueue = 8192;  // frames waiting for room in the socket's buffer

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Get32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

ArpFrame Frame(const uint8_t to[6], const uint8_t from[6], uint16_t operation, const uint8_t sender_mac[6],
               uint32_t sender, const uint8_t target_mac[6], uint32_t target) {
  ArpFrame f{};
  std::memcpy(&f[0], to, 6);
  std::memcpy(&f[6], from, 6);
  Put16(&f[12], kEtherArp);
  Put16(&f[14], 1);  // Ethernet
  Put16(&f[16], kEtherIp);
  f[18] = 6;
  f[19] = 4;
  Put16(&f[20], operation);
  std::memcpy(&f[22], sender_mac, 6);
  Put32(&f[28], sender);
  std::memcpy(&f[32], target_mac, 6);
  Put32(&f[38], target);
  return f;
}

bool Multicast(uint32_t a) { return (a >> 28) == 0xE; }
bool Loopback(uint32_t a) { return (a >> 24) == 127; }

}  // namespace

std::optional<ArpRequest> ParseArpRequest(const uint8_t* frame, size_t size) {
  if (size < kArpFrameSize || Get16(&frame[12]) != kEtherArp || Get16(&frame[14]) != 1 ||
      Get16(&frame[16]) != kEtherIp || frame[18] != 6 || frame[19] != 4 || Get16(&frame[20]) != kRequest)
    return std::nullopt;
  ArpRequest r;
  std::memcpy(r.sender_mac, &frame[22], 6);
  r.sender = Get32(&frame[28]);
  r.target = Get32(&frame[38]);
  return r;
}

ArpFrame BuildArpReply(const ArpRequest& request, const uint8_t mac[6]) {
  return Frame(request.sender_mac, mac, kReply, mac, request.target, request.sender_mac, request.sender);
}

ArpFrame BuildGratuitousArp(uint32_t address, const uint8_t mac[6]) {
  static constexpr uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  static constexpr uint8_t kNobody[6] = {};
  return Frame(kBroadcast, mac, kRequest, mac, address, kNobody, address);
}

bool Simulator::OpenLink(std::string& error) {
  const std::string& name = options_.link_interface;
  if (name.empty()) return true;
  link_index_ = static_cast<int>(if_nametoindex(name.c_str()));
  if (link_index_ == 0 || name.find('/') != std::string::npos) {
    error = "no interface " + name + " for --link";
    return false;
  }
  link_fd_ = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(kEtherArp));
  if (link_fd_ < 0) {
    error = std::string("cannot open an ARP socket: ") + std::strerror(errno);
    return false;
  }
  ifreq request{};
  std::memcpy(request.ifr_name, name.c_str(), name.size() + 1);  // if_nametoindex took it: it fits
  if (::ioctl(link_fd_, SIOCGIFHWADDR, &request) != 0 || request.ifr_hwaddr.sa_family != ARPHRD_ETHER) {
    error = "--link " + name + " is not an Ethernet interface";
    return false;
  }
  std::memcpy(link_mac_, request.ifr_hwaddr.sa_data, 6);
  sockaddr_ll local{};
  local.sll_family = AF_PACKET;
  local.sll_protocol = htons(kEtherArp);
  local.sll_ifindex = link_index_;
  if (::bind(link_fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    error = "cannot listen for ARP on " + name + ": " + std::strerror(errno);
    return false;
  }
  // A sweep asks for thousands of addresses at once.
  int buffer = 4 * 1024 * 1024;
  setsockopt(link_fd_, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
  setsockopt(link_fd_, SOL_SOCKET, SO_SNDBUFFORCE, &buffer, sizeof buffer);

  // Only now that every request is heard here does the kernel stop answering.
  arp_ignore_path_ = "/proc/sys/net/ipv4/conf/" + name + "/arp_ignore";
  {
    std::ifstream in(arp_ignore_path_);
    if (!(in >> arp_ignore_before_)) {
      error = "cannot read " + arp_ignore_path_;
      return false;
    }
  }
  std::ofstream out(arp_ignore_path_);
  out << "8\n";
  if (!out.flush()) {
    error = "cannot write " + arp_ignore_path_;
    return false;
  }
  arp_ignore_set_ = true;
  loop_.Add(link_fd_, EPOLLIN, Tag(kTagLink, 0));
  return true;
}

void Simulator::CloseLink() {
  if (arp_ignore_set_) {
    std::ofstream out(arp_ignore_path_);
    out << arp_ignore_before_ << "\n";
    arp_ignore_set_ = false;
  }
  if (link_fd_ >= 0) ::close(link_fd_);
  link_fd_ = -1;
}

bool Simulator::AddressIsServed(uint32_t address) const {
  // What the kernel answered for: an address this namespace holds (the lab's local route
  // holds the whole subnet but the PC's). A bind tells without a routing query.
  if (address == 0 || address == INADDR_BROADCAST || Multicast(address) || Loopback(address)) return false;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  const bool local = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return local;
}

const uint8_t* Simulator::LinkMacOf(uint32_t address) const {
  // The first camera at the address (in the order given) holds it; an impostor is a device
  // of its own, whose adapter is not the camera's it passes for: its address has the
  // interface's MAC, as every address without a camera.
  for (const SimCamera& c : options_.cameras)
    if (c.address == address) return c.impostor ? link_mac_ : c.mac;
  return link_mac_;
}

void Simulator::OnLinkReadable() {
  uint8_t buf[2048];
  for (int budget = 0; budget < 1024; ++budget) {
    sockaddr_ll from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(link_fd_, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;
    if (from.sll_pkttype == PACKET_OUTGOING) continue;
    const auto request = ParseArpRequest(buf, static_cast<size_t>(n));
    if (!request || Multicast(request->sender) || Loopback(request->sender) || request->sender == request->target ||
        (request->sender_mac[0] & 1) != 0 || !AddressIsServed(request->target))
      continue;
    if (options_.link_silent && LinkMacOf(request->target) == link_mac_) continue;  // no camera there
    SendLinkFrame(BuildArpReply(*request, LinkMacOf(request->target)));
  }
}

void Simulator::AnnounceAddress(size_t index) {
  if (link_fd_ < 0 || down_[index]) return;
  const SimCamera& c = options_.cameras[index];
  if (!AddressIsServed(c.address) || LinkMacOf(c.address) != c.mac) return;
  SendLinkFrame(BuildGratuitousArp(c.address, c.mac));
}

void Simulator::SendLinkFrame(const ArpFrame& frame) {
  if (link_out_.size() >= kMaxLinkQueue) return;  // the asker asks again
  link_out_.push_back(frame);
  if (!link_waiting_out_) FlushLink();
}

void Simulator::FlushLink() {
  while (!link_out_.empty()) {
    const ArpFrame& f = link_out_.front();
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_protocol = htons(kEtherArp);
    to.sll_ifindex = link_index_;
    to.sll_halen = 6;
    std::memcpy(to.sll_addr, f.data(), 6);
    const ssize_t n = ::sendto(link_fd_, f.data(), f.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)) break;
    link_out_.pop_front();  // sent, or an error that a retry would not mend
  }
  const bool want_out = !link_out_.empty();
  if (want_out != link_waiting_out_) {
    loop_.Modify(link_fd_, EPOLLIN | (want_out ? EPOLLOUT : 0u), Tag(kTagLink, 0));
    link_waiting_out_ = want_out;
  }
}

}  // namespace camsim
