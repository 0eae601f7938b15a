#pragma once
// A UDP socket bound to 0.0.0.0 that sends from one local adapter at a time and hears every
// answer: unicast replies to any local address and broadcasts to its port alike. The
// interface each datagram came in on is reported with it (IP_PKTINFO), so a reply is still
// tied to its adapter. (A socket bound to an adapter's address, as one might write first,
// never receives a datagram sent to 255.255.255.255: a camera that cannot reach the PC by
// unicast, because its address and mask put the PC outside its subnet, answers that way.)
//
// Owned and used by one thread at a time; closes itself on destruction.

#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orv {

// Room for many datagrams taken with one system call (recvmmsg). Each slot holds
// `slot_bytes`; a longer datagram is reported with its real length and `truncated`.
class DatagramBatch {
 public:
  struct Datagram {
    std::span<const uint8_t> bytes;  // what the slot holds (at most slot_bytes)
    size_t length = 0;               // the datagram's real length
    bool truncated = false;
    int if_index = 0;          // the interface it came in on (0: unknown)
    uint32_t destination = 0;  // its destination address, network order
    uint32_t source = 0;       // sender address and port, network order
    uint16_t source_port = 0;
  };

  DatagramBatch(size_t capacity, size_t slot_bytes);
  DatagramBatch(const DatagramBatch&) = delete;
  DatagramBatch& operator=(const DatagramBatch&) = delete;

  size_t Capacity() const { return capacity_; }
  size_t Count() const { return count_; }
  Datagram At(size_t i) const;

 private:
  friend class UdpSocket;
  static constexpr size_t kControlBytes = 64;
  void Prepare();  // resets the headers before a receive

  size_t capacity_, slot_bytes_, count_ = 0;
  std::vector<uint8_t> slots_;
  std::vector<uint8_t> control_;
  std::vector<struct mmsghdr> headers_;
  std::vector<struct iovec> vectors_;
  std::vector<struct sockaddr_storage> sources_;
};

class UdpSocket {
 public:
  enum class Wait { kReadable, kTimeout, kError, kStopped };

  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // New non-blocking socket bound to 0.0.0.0:`port` (0: a free port) with broadcast allowed
  // and IP_PKTINFO on. `receive_buffer_bytes` > 0 asks for that buffer (best effort: the
  // kernel caps it at net.core.rmem_max for an unprivileged process). With `share_port`
  // (SO_REUSEPORT) more sockets of this user may bind the same port: the kernel then spreads
  // unicast datagrams over them by sender, and gives each of them a copy of a broadcast.
  // False on any failure.
  bool Open(int receive_buffer_bytes = 0, uint16_t port = 0, bool share_port = false);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  // Sends from the adapter address `local_net` (the source address; the kernel sends on the
  // interface that holds it) to `to_net`:`port` (network order address, host order port).
  // The byte count, or -1.
  ssize_t SendFrom(uint32_t local_net, uint32_t to_net, uint16_t port, const void* data, size_t size);
  // Multicast from now on leaves through the adapter `local_net`, with TTL 1 (the link
  // only), and is not looped back to this host.
  bool SetMulticastInterface(uint32_t local_net);
  // Waits for a datagram, at most `timeout_ms`; `stop_fd` (when >= 0) readable means stop.
  Wait WaitReadable(int timeout_ms, int stop_fd);
  // Takes every waiting datagram that fits into `batch` without waiting (recvmmsg). The
  // count (0 when none waits), or -1 on another error.
  int ReceiveBatch(DatagramBatch& batch);
  int ReceiveBufferSize() const;
  uint16_t LocalPort() const;  // host order; 0 when closed

 private:
  int fd_ = -1;
};

}  // namespace orv
