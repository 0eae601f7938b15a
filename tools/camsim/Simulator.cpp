#include "Simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "HttpResources.h"
#include "LogText.h"
#include "Onvif.h"
#include "Wire.h"
#include "base/AsciiText.h"

namespace camsim {
namespace {

constexpr uint64_t kTagUdp = 2, kTagListener = 3, kTagConnection = 4, kTagWs = 5;
constexpr size_t kMaxHead = 16384;
constexpr size_t kMaxKeptBody = 65536;

uint64_t Tag(uint64_t type, uint64_t value) { return (type << 56) | value; }

uint64_t EndpointKey(uint32_t address, uint16_t port) { return (uint64_t{address} << 16) | port; }

bool StartsWithNoCase(const std::string& line, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return line.size() >= n && orv::EqualsIgnoringCase(std::string_view(line).substr(0, n), prefix);
}

// sendmsg to `to`, on interface `if_index` and from address `source` (host order) when
// they are not 0.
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

}  // namespace

Simulator::Simulator(SimulatorOptions options)
    : options_(std::move(options)),
      original_(options_.cameras),
      down_(options_.cameras.size(), 0),
      down_seq_(options_.cameras.size(), 0),
      random_(options_.seed),
      digest_states_(options_.cameras.size()) {}

Simulator::~Simulator() {
  for (auto& [id, c] : connections_) ::close(c->fd);
  for (const Listener& l : listeners_) ::close(l.fd);
  for (auto& [key, fd] : address_listener_fd_) ::close(fd);
  if (udp_fd_ >= 0) ::close(udp_fd_);
  if (ws_fd_ >= 0) ::close(ws_fd_);
  if (log_) std::fclose(log_);
}

void Simulator::Log(const std::string& line) {
  if (!log_) return;
  std::fputs(line.c_str(), log_);
  std::fputc('\n', log_);
  std::fflush(log_);  // tests read the log while the simulator runs
}

std::string Simulator::ReadyLine() const {
  std::set<uint16_t> ports;
  for (const SimCamera& c : options_.cameras) ports.insert(c.ListenPort());
  std::string text = "ready cameras=" + std::to_string(options_.cameras.size()) +
                     " udp=" + std::to_string(options_.udp_port) + " http=";
  bool first = true;
  for (uint16_t p : ports) {
    if (!first) text += ',';
    text += std::to_string(p);
    first = false;
  }
  return text;
}

bool Simulator::Open(std::string& error) {
  if (!options_.log_path.empty()) {
    log_ = std::fopen(options_.log_path.c_str(), "a");
    if (!log_) {
      error = "cannot open the log " + options_.log_path + ": " + std::strerror(errno);
      return false;
    }
  }
  if (!loop_.Open(error)) return false;

  udp_fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int on = 1;
  setsockopt(udp_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(udp_fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  // The interface of each request, so that a broadcast answer leaves through it; and a
  // camera whose address is foreign to this namespace may still send from it (best effort:
  // the simulator runs as root in the lab).
  setsockopt(udp_fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  setsockopt(udp_fd_, IPPROTO_IP, IP_TRANSPARENT, &on, sizeof on);
  // Thousands of replies leave in one burst; the queue below covers what does not fit.
  int buffer = 4 * 1024 * 1024;
  setsockopt(udp_fd_, SOL_SOCKET, SO_SNDBUFFORCE, &buffer, sizeof buffer);
  setsockopt(udp_fd_, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(options_.udp_port);
  if (::bind(udp_fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    error = "cannot bind UDP port " + std::to_string(options_.udp_port) + ": " + std::strerror(errno);
    return false;
  }
  loop_.Add(udp_fd_, EPOLLIN, Tag(kTagUdp, 0));
  return OpenWsDiscovery(error) && OpenListeners(error);
}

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

int Simulator::OpenListener(uint32_t address, uint16_t port, std::string& error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // A camera's address may be served through a local route rather than an interface address.
  setsockopt(fd, IPPROTO_IP, IP_FREEBIND, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(fd, 4096) != 0) {
    error = "cannot listen on " + AddressText(address) + ":" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  loop_.Add(fd, EPOLLIN, Tag(kTagListener, static_cast<uint64_t>(fd)));
  listeners_.push_back(Listener{fd, port});
  return fd;
}

bool Simulator::OpenListeners(std::string& error) {
  std::set<uint16_t> ports;
  for (const SimCamera& c : options_.cameras) {
    ports.insert(c.ListenPort());
    if (c.http == HttpMode::kRefuse) per_address_port_[c.ListenPort()] = true;
  }
  for (size_t i = 0; i < options_.cameras.size(); ++i) {
    const SimCamera& c = options_.cameras[i];
    if (c.http == HttpMode::kRefuse) continue;
    by_endpoint_.emplace(EndpointKey(c.address, c.ListenPort()), i);
  }
  for (uint16_t port : ports) {
    if (!per_address_port_[port]) {
      if (OpenListener(INADDR_ANY, port, error) < 0) return false;
      continue;
    }
    for (const auto& [key, index] : by_endpoint_) {
      if ((key & 0xFFFF) != port) continue;
      const int fd = OpenListener(static_cast<uint32_t>(key >> 16), port, error);
      if (fd < 0) return false;
      address_listener_fd_[key] = fd;
    }
  }
  return true;
}

int Simulator::Run() {
  const int code = loop_.Run([this](uint64_t tag, uint32_t events) { Dispatch(tag, events); });
  if (code == 0) Log("stop");
  return code;
}

void Simulator::Dispatch(uint64_t tag, uint32_t what) {
  const uint64_t type = tag >> 56, value = tag & ((uint64_t{1} << 56) - 1);
  if (type == kTagUdp) {
    if (what & EPOLLIN) OnUdpReadable();
    if (what & EPOLLOUT) FlushUdp();
  } else if (type == kTagWs) {
    OnWsDiscoveryReadable();
  } else if (type == kTagListener) {
    for (const Listener& l : listeners_)
      if (static_cast<uint64_t>(l.fd) == value) {
        Accept(l);
        break;
      }
  } else if (type == kTagConnection) {
    OnConnectionEvent(value, what);
  }
}

// ---- datagrams -------------------------------------------------------------------------

uint64_t Simulator::ConnectionTag(uint64_t id) { return Tag(kTagConnection, id); }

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

void Simulator::SettingsChanged(size_t index, uint32_t old_address) {
  const SimCamera& c = options_.cameras[index];
  if (old_address == c.address || c.http == HttpMode::kRefuse) return;
  const uint16_t port = c.ListenPort();
  auto it = by_endpoint_.find(EndpointKey(old_address, port));
  if (it != by_endpoint_.end() && it->second == index) by_endpoint_.erase(it);
  by_endpoint_[EndpointKey(c.address, port)] = index;
  if (per_address_port_[port]) {
    auto old_fd = address_listener_fd_.find(EndpointKey(old_address, port));
    if (old_fd != address_listener_fd_.end()) {
      ::close(old_fd->second);  // also leaves the epoll set
      std::erase_if(listeners_, [&](const Listener& l) { return l.fd == old_fd->second; });
      address_listener_fd_.erase(old_fd);
    }
    std::string error;
    const int fd = OpenListener(c.address, port, error);
    if (fd >= 0)
      address_listener_fd_[EndpointKey(c.address, port)] = fd;
    else
      Log("error " + error);
  }
  Log("moved mac=" + MacText(c.mac) + " from=" + AddressText(old_address) + " to=" + AddressText(c.address));
}

void Simulator::MoveAfterDelay(size_t index, uint32_t old_address) {
  const SimCamera& c = options_.cameras[index];
  if (c.move_ms <= 0) {
    SettingsChanged(index, old_address);
    return;
  }
  down_[index] = 1;
  const uint64_t seq = ++down_seq_[index];
  Log("down mac=" + MacText(c.mac) + " for=move ms=" + std::to_string(c.move_ms));
  loop_.Schedule(c.move_ms, [this, index, old_address, seq] {
    if (down_seq_[index] != seq) return;
    down_[index] = 0;
    SettingsChanged(index, old_address);
    Log("up mac=" + MacText(options_.cameras[index].mac) + " ip=" + AddressText(options_.cameras[index].address));
  });
}

void Simulator::Restart(size_t index) {
  const SimCamera& c = options_.cameras[index];
  if (c.reboot_ms <= 0 && c.comes_back) {
    ComeBack(index);
    return;
  }
  down_[index] = 1;
  const uint64_t seq = ++down_seq_[index];
  Log("down mac=" + MacText(c.mac) + " for=reboot ms=" + std::to_string(c.reboot_ms) +
      (c.comes_back ? "" : " back=no"));
  if (!c.comes_back) return;
  loop_.Schedule(c.reboot_ms, [this, index, seq] {
    if (down_seq_[index] == seq) ComeBack(index);
  });
}

void Simulator::ComeBack(size_t index) {
  SimCamera& c = options_.cameras[index];
  down_[index] = 0;
  if (c.reboot_address && c.reboot_address != c.address) {
    const uint32_t old_address = c.address;
    c.address = c.reboot_address;
    SettingsChanged(index, old_address);
  }
  if (c.reboot_ms > 0 || c.reboot_address) Log("up mac=" + MacText(c.mac) + " ip=" + AddressText(c.address));
}

// ---- web servers -----------------------------------------------------------------------

void Simulator::Accept(const Listener& listener) {
  for (int budget = 0; budget < 256; ++budget) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(listener.fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    sockaddr_in local{};
    len = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
    auto it = by_endpoint_.find(EndpointKey(ntohl(local.sin_addr.s_addr), listener.port));
    if (it == by_endpoint_.end() || down_[it->second]) {
      // No camera at this address: reset, as a host without that server would.
      linger off{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
      ::close(fd);
      continue;
    }
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->id = next_connection_id_++;
    c->camera = static_cast<int>(it->second);
    c->local = Endpoint(local);
    c->peer = Endpoint(peer);
    // A camera that never reads takes no request byte: the client's sends stall.
    const bool reads = options_.cameras[it->second].http != HttpMode::kNoRead;
    loop_.Add(fd, reads ? EPOLLIN | EPOLLRDHUP : EPOLLRDHUP, Tag(kTagConnection, c->id));
    connections_.emplace(c->id, std::move(c));
  }
}

void Simulator::OnConnectionEvent(uint64_t id, uint32_t events) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  Connection& c = *it->second;
  if (events & EPOLLOUT) FlushConnection(c);
  if (!connections_.count(id)) return;
  if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) ReadRequest(c);
}

void Simulator::ReadRequest(Connection& c) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      // The client is gone (or closed its side while we still wait to answer).
      if (c.phase == Phase::kReading && (c.head_done || !c.head.empty()))
        Log("http-abort camera=" + c.local + " from=" + c.peer + " body=" + std::to_string(c.body_read) + " of " +
            std::to_string(c.content_length));
      CloseConnection(c.id);
      return;
    }
    if (c.phase != Phase::kReading) continue;  // anything after the request is dropped
    size_t used = 0;
    if (!c.head_done) {
      const size_t before = c.head.size();
      c.head.append(buf, static_cast<size_t>(n));
      const size_t end = c.head.find("\r\n\r\n");
      if (end == std::string::npos) {
        if (c.head.size() > kMaxHead) {
          c.phase = Phase::kAnswering;
          QueueOutput(c.id, "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\n\r\n", true);
          return;
        }
        continue;
      }
      c.head.resize(end + 4);
      used = c.head.size() - before;
      c.head_done = true;
      size_t pos = c.head.find("\r\n") + 2;
      while (pos < c.head.size()) {
        const size_t eol = c.head.find("\r\n", pos);
        const std::string line = c.head.substr(pos, eol - pos);
        if (StartsWithNoCase(line, "Content-Length:")) c.content_length = std::strtoul(line.c_str() + 15, nullptr, 10);
        pos = eol + 2;
      }
    }
    const size_t body_bytes = static_cast<size_t>(n) - used;
    for (size_t i = used; i < static_cast<size_t>(n); ++i) {
      c.checksum ^= static_cast<uint8_t>(buf[i]);
      c.checksum *= 1099511628211ULL;
    }
    if (c.body.size() < kMaxKeptBody) c.body.append(buf + used, std::min(body_bytes, kMaxKeptBody - c.body.size()));
    c.body_read += body_bytes;
    if (c.body_read >= c.content_length) {
      c.phase = Phase::kAnswering;
      CompleteRequest(c);
      if (!connections_.count(c.id)) return;
    }
  }
}

std::string Simulator::Credentials(const SimCamera& camera) const {
  if (camera.has_credentials) return camera.user + ":" + camera.password;
  return options_.user + ":" + options_.password;
}

void Simulator::CompleteRequest(Connection& c) {
  const auto index = static_cast<size_t>(c.camera);
  SimCamera& camera = options_.cameras[index];
  const RequestLine request = ParseRequestLine(c.head);
  const Authentication auth = Authenticate(c.head, request, camera.auth, digest_states_[index], Credentials(camera));
  Log(RequestLogLine(c.local, c.peer, request, auth, c.body_read, c.checksum));
  if (NeverAnswers(camera)) {
    c.phase = Phase::kSilent;
    return;
  }
  const uint32_t old_address = camera.address;
  std::optional<HttpAnswer> fixed = FixedStatus(camera);
  HttpAnswer answer = fixed ? std::move(*fixed) : Route(c, request, auth);
  Spoil(camera, answer);
  const std::string challenge = answer.status == 401 ? ChallengeLines(camera.auth, digest_states_[index],
                                                                      auth.verdict == AuthVerdict::kStale, random_)
                                                     : "";
  const EncodedAnswer wire = Encode(answer, challenge, FramingOf(camera));

  // The camera moves before it answers: a client that reconnects at once finds it there
  // (unless its move takes a while, or it reboots).
  if (answer.settings_changed && answer.restarts) SettingsChanged(index, old_address);
  if (answer.settings_changed && !answer.restarts) MoveAfterDelay(index, old_address);
  // A camera still trickling its answer (or never ending it) does not restart.
  if (Deliver(c, DeliveryOf(camera), wire) && answer.restarts) Restart(index);
}

HttpAnswer Simulator::Route(const Connection& c, const RequestLine& request, const Authentication& auth) {
  const auto index = static_cast<size_t>(c.camera);
  const std::string account = Credentials(options_.cameras[index]);
  const std::function<void(const std::string&)> log = [this](const std::string& line) { Log(line); };
  return routes_.Answer(RouteRequest{options_.cameras[index], original_[index], request.method, request.target, c.body,
                                     auth.verdict == AuthVerdict::kOk, account, c.local, log});
}

bool Simulator::Deliver(Connection& c, const DeliveryPlan& plan, const EncodedAnswer& wire) {
  const uint64_t id = c.id;
  switch (plan.delivery) {
    case Delivery::kTrickle:
    case Delivery::kTrickleBody:
      StartTrickle(id, wire, plan.delivery == Delivery::kTrickleBody, plan.delay_ms);
      return false;
    case Delivery::kEndless:
      StartEndless(c);
      return false;
    case Delivery::kLate:
      loop_.Schedule(plan.delay_ms, [this, id, all = wire.head + wire.body] { QueueOutput(id, all, true); });
      return true;
    case Delivery::kSplit:
      QueueOutput(id, wire.head, false);
      loop_.Schedule(plan.delay_ms, [this, id, body = wire.body] { QueueOutput(id, body, true); });
      return true;
    case Delivery::kAtOnce:
      QueueOutput(id, wire.head + wire.body, true);  // one write: head and body arrive together
      return true;
  }
  return true;
}

void Simulator::QueueOutput(uint64_t id, std::string bytes, bool finish) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  Connection& c = *it->second;
  c.out.append(bytes);
  c.finish_after_write = finish;
  FlushConnection(c);
}

void Simulator::FlushConnection(Connection& c) {
  while (c.out_offset < c.out.size()) {
    const ssize_t n = ::send(c.fd, c.out.data() + c.out_offset, c.out.size() - c.out_offset, MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      loop_.Modify(c.fd, EPOLLIN | EPOLLRDHUP | EPOLLOUT, Tag(kTagConnection, c.id));
      return;
    }
    if (n <= 0) {
      CloseConnection(c.id);
      return;
    }
    c.out_offset += static_cast<size_t>(n);
  }
  if (c.endless) return FeedEndless(c);
  c.out.clear();
  c.out_offset = 0;
  loop_.Modify(c.fd, EPOLLIN | EPOLLRDHUP, Tag(kTagConnection, c.id));
  if (c.finish_after_write) Finish(c);
}

void Simulator::Finish(Connection& c) {
  // Half-close and let the client read everything; the socket goes when it closes its side
  // (or after a while), so no unread request byte turns our close into a reset.
  ::shutdown(c.fd, SHUT_WR);
  c.phase = Phase::kDraining;
  c.finish_after_write = false;
  const uint64_t id = c.id;
  loop_.Schedule(10000, [this, id] { CloseConnection(id); });
}

void Simulator::CloseConnection(uint64_t id) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  ::close(it->second->fd);
  connections_.erase(it);
}

}  // namespace camsim
