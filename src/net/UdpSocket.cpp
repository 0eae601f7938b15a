#include "net/UdpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orv {

DatagramBatch::DatagramBatch(size_t capacity, size_t slot_bytes)
    : capacity_(capacity),
      slot_bytes_(slot_bytes),
      slots_(capacity * slot_bytes),
      control_(capacity * kControlBytes),
      headers_(capacity),
      vectors_(capacity),
      sources_(capacity) {}

void DatagramBatch::Prepare() {
  count_ = 0;
  for (size_t i = 0; i < capacity_; ++i) {
    vectors_[i].iov_base = &slots_[i * slot_bytes_];
    vectors_[i].iov_len = slot_bytes_;
    msghdr& h = headers_[i].msg_hdr;
    std::memset(&h, 0, sizeof h);
    h.msg_name = &sources_[i];
    h.msg_namelen = sizeof sources_[i];
    h.msg_iov = &vectors_[i];
    h.msg_iovlen = 1;
    h.msg_control = &control_[i * kControlBytes];
    h.msg_controllen = kControlBytes;
    headers_[i].msg_len = 0;
  }
}

DatagramBatch::Datagram DatagramBatch::At(size_t i) const {
  Datagram d;
  const msghdr& h = headers_[i].msg_hdr;
  const size_t length = headers_[i].msg_len;
  d.truncated = (h.msg_flags & MSG_TRUNC) != 0;
  d.bytes = std::span<const uint8_t>(&slots_[i * slot_bytes_], length < slot_bytes_ ? length : slot_bytes_);
  d.length = length;
  if (h.msg_namelen >= sizeof(sockaddr_in)) {
    sockaddr_in from;
    std::memcpy(&from, &sources_[i], sizeof from);
    if (from.sin_family == AF_INET) {
      d.source = from.sin_addr.s_addr;
      d.source_port = ntohs(from.sin_port);
    }
  }
  for (cmsghdr* c = CMSG_FIRSTHDR(const_cast<msghdr*>(&h)); c; c = CMSG_NXTHDR(const_cast<msghdr*>(&h), c)) {
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      d.if_index = info.ipi_ifindex;
      d.destination = info.ipi_addr.s_addr;
    }
  }
  return d;
}

UdpSocket::~UdpSocket() { Close(); }

void UdpSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool UdpSocket::Open(int receive_buffer_bytes, uint16_t port, bool share_port) {
  Close();
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return false;
  int on = 1;
  if (::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
      ::setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
      (share_port && ::setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)) {
    Close();
    return false;
  }
  if (receive_buffer_bytes > 0) {
    // Set before bind, so that the buffer is in place when the first reply can arrive.
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer_bytes, sizeof receive_buffer_bytes);
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &receive_buffer_bytes, sizeof receive_buffer_bytes);
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    Close();
    return false;
  }
  return true;
}

ssize_t UdpSocket::SendFrom(uint32_t local_net, uint32_t to_net, uint16_t port, const void* data, size_t size) {
  if (fd_ < 0) return -1;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = to_net;
  iovec vector{const_cast<void*>(data), size};
  alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr h{};
  h.msg_name = &to;
  h.msg_namelen = sizeof to;
  h.msg_iov = &vector;
  h.msg_iovlen = 1;
  h.msg_control = control;
  h.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&h);
  c->cmsg_level = IPPROTO_IP;
  c->cmsg_type = IP_PKTINFO;
  c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo info{};
  info.ipi_spec_dst.s_addr = local_net;  // source address; interface 0: the one holding it
  std::memcpy(CMSG_DATA(c), &info, sizeof info);
  return ::sendmsg(fd_, &h, MSG_NOSIGNAL);
}

bool UdpSocket::SetMulticastInterface(uint32_t local_net) {
  if (fd_ < 0) return false;
  in_addr address{};
  address.s_addr = local_net;
  const int ttl = 1;
  const int loop = 0;
  return ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof address) == 0 &&
         ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) == 0 &&
         ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) == 0;
}

UdpSocket::Wait UdpSocket::WaitReadable(int timeout_ms, int stop_fd) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  const nfds_t count = stop_fd >= 0 ? 2 : 1;
  for (;;) {
    const int n = ::poll(fds, count, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Wait::kError;
    if (n == 0) return Wait::kTimeout;
    if (count == 2 && fds[1].revents) return Wait::kStopped;
    if (fds[0].revents & POLLIN) return Wait::kReadable;
    return Wait::kError;
  }
}

int UdpSocket::ReceiveBatch(DatagramBatch& batch) {
  batch.Prepare();
  if (fd_ < 0) return -1;
  for (;;) {
    // MSG_TRUNC: each length is the datagram's real one, so a longer datagram shows.
    const int n = ::recvmmsg(fd_, batch.headers_.data(), static_cast<unsigned>(batch.capacity_),
                             MSG_DONTWAIT | MSG_TRUNC, nullptr);
    if (n >= 0) {
      batch.count_ = static_cast<size_t>(n);
      return n;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

int UdpSocket::ReceiveBufferSize() const {
  int value = 0;
  socklen_t len = sizeof value;
  if (fd_ < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &value, &len) != 0) return 0;
  return value;
}

uint16_t UdpSocket::LocalPort() const {
  sockaddr_in local{};
  socklen_t len = sizeof local;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &len) != 0) return 0;
  return ntohs(local.sin_port);
}

}  // namespace orv
