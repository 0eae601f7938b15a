// The cameras' web servers: listeners, connections, and each request through parse, log,
// authenticate, route, faults, encode and delivery.
#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "LogText.h"
#include "Simulator.h"
#include "SimulatorSockets.h"
#include "base/AsciiText.h"

namespace camsim {
namespace {

constexpr size_t kMaxHead = 16384;
constexpr size_t kMaxKeptBody = 65536;

bool StartsWithNoCase(const std::string& line, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return line.size() >= n && orv::EqualsIgnoringCase(std::string_view(line).substr(0, n), prefix);
}

}  // namespace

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
  // HTTPS ports: a wildcard listener each, its camera found by the address reached.
  std::set<uint16_t> tls_ports;
  for (size_t i = 0; i < options_.cameras.size(); ++i) {
    const SimCamera& c = options_.cameras[i];
    if (c.https_port == 0) continue;
    if (ports.count(c.https_port)) {
      error = "port " + std::to_string(c.https_port) + " cannot serve both HTTP and HTTPS";
      return false;
    }
    tls_ports.insert(c.https_port);
    by_endpoint_.emplace(EndpointKey(c.address, c.https_port), i);
  }
  for (uint16_t port : tls_ports) {
    if (OpenListener(INADDR_ANY, port, error) < 0) return false;
    listeners_.back().tls = true;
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

uint64_t Simulator::ConnectionTag(uint64_t id) { return Tag(kTagConnection, id); }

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
    const SimCamera& camera = options_.cameras[it->second];
    if (listener.tls) {
      c->ssl = SSL_new(tls_contexts_[it->second]);
      if (!c->ssl || SSL_set_fd(c->ssl, fd) != 1) {
        if (c->ssl) SSL_free(c->ssl);
        ::close(fd);
        continue;
      }
      SSL_set_accept_state(c->ssl);
    }
    // A camera that never reads takes no request byte: the client's sends stall (and one
    // that stalls its TLS never answers the handshake).
    const bool reads = camera.http != HttpMode::kNoRead && !(listener.tls && camera.https_stall);
    loop_.Add(fd, reads ? EPOLLIN | EPOLLRDHUP : EPOLLRDHUP, Tag(kTagConnection, c->id));
    connections_.emplace(c->id, std::move(c));
  }
}

void Simulator::OnConnectionEvent(uint64_t id, uint32_t events) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  Connection& c = *it->second;
  if (c.ssl && !c.handshake_done) {
    if (options_.cameras[static_cast<size_t>(c.camera)].https_stall) {
      if (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) CloseConnection(id);
      return;
    }
    if (!ContinueHandshake(c)) return;
    events |= EPOLLIN;  // the request may have come with the handshake's last flight
  }
  if (events & EPOLLOUT) FlushConnection(c);
  if (!connections_.count(id)) return;
  if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) ReadRequest(c);
}

void Simulator::ReadRequest(Connection& c) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ReceiveBytes(c, buf, sizeof buf);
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
  DeliveryPlan plan = DeliveryOf(camera);
  if (answer.endless) plan = {Delivery::kEndless, 0};
  if (answer.trickle_ms > 0) plan = {Delivery::kTrickleBody, answer.trickle_ms};
  if (Deliver(c, plan, wire) && answer.restarts) Restart(index);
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
    const ssize_t n = SendBytes(c, c.out.data() + c.out_offset, c.out.size() - c.out_offset);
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
  if (c.ssl) SSL_shutdown(c.ssl);  // close_notify, when the socket takes it at once
  ::shutdown(c.fd, SHUT_WR);
  c.phase = Phase::kDraining;
  c.finish_after_write = false;
  const uint64_t id = c.id;
  loop_.Schedule(10000, [this, id] { CloseConnection(id); });
}

void Simulator::CloseConnection(uint64_t id) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  if (it->second->ssl) SSL_free(it->second->ssl);
  ::close(it->second->fd);
  connections_.erase(it);
}

}  // namespace camsim
