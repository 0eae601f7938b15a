#include "discovery/UdpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "discovery/Datagrams.h"

namespace orv {

UdpSocket::~UdpSocket() { Close(); }

void UdpSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool UdpSocket::OpenBroadcast(const char* local_address, int receive_buffer_bytes) {
  Close();
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = 0;
  if (inet_pton(AF_INET, local_address, &local.sin_addr) != 1 ||
      ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    Close();
    return false;
  }
  int on = 1;
  if (::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    Close();
    return false;
  }
  if (receive_buffer_bytes > 0) {
    // Best effort: the kernel caps it at net.core.rmem_max for an unprivileged process.
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer_bytes, sizeof receive_buffer_bytes);
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &receive_buffer_bytes, sizeof receive_buffer_bytes);
  }
  return true;
}

ssize_t UdpSocket::SendBroadcast(const void* data, size_t size) {
  if (fd_ < 0) return -1;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kCameraPort);
  to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  return ::sendto(fd_, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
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

ssize_t UdpSocket::Peek(void* buf, size_t size) {
  // MSG_TRUNC makes the kernel tell the datagram's real length, so a longer one shows as
  // an error as it would on a socket layer that refuses to truncate a peek.
  const ssize_t n = ::recv(fd_, buf, size, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
  if (n > static_cast<ssize_t>(size)) {
    errno = EMSGSIZE;
    return -1;
  }
  return n;
}

ssize_t UdpSocket::Receive(void* buf, size_t size) { return ::recv(fd_, buf, size, MSG_DONTWAIT); }

ssize_t UdpSocket::ReceiveFrom(void* buf, size_t size, uint32_t& source) {
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t n = ::recvfrom(fd_, buf, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
  source = n >= 0 && from.sin_family == AF_INET ? from.sin_addr.s_addr : 0;
  return n;
}

int UdpSocket::ReceiveBufferSize() const {
  int value = 0;
  socklen_t len = sizeof value;
  if (fd_ < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &value, &len) != 0) return 0;
  return value;
}

}  // namespace orv
