// The simulator as a whole: its sockets opened, its loop run, its log.
#include "Simulator.h"

#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "SimulatorSockets.h"

namespace camsim {

Simulator::Simulator(SimulatorOptions options)
    : options_(std::move(options)),
      original_(options_.cameras),
      down_(options_.cameras.size(), 0),
      down_seq_(options_.cameras.size(), 0),
      random_(options_.seed),
      digest_states_(options_.cameras.size()) {}

Simulator::~Simulator() {
  CloseLink();
  for (auto& [id, c] : connections_) {
    if (c->ssl) SSL_free(c->ssl);
    ::close(c->fd);
  }
  for (SSL_CTX* ctx : tls_contexts_)
    if (ctx) SSL_CTX_free(ctx);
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
  return OpenTls(error) && OpenWsDiscovery(error) && OpenListeners(error) && OpenLink(error);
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
  } else if (type == kTagLink) {
    if (what & EPOLLIN) OnLinkReadable();
    if (what & EPOLLOUT) FlushLink();
  }
}

std::string Simulator::Credentials(const SimCamera& camera) const {
  if (camera.has_credentials) return camera.user + ":" + camera.password;
  return options_.user + ":" + options_.password;
}

}  // namespace camsim
