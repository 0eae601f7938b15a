#pragma once
// A UDP socket bound to one local adapter address, allowed to broadcast to port 4079.
// Owned and used by one thread at a time; closes itself on destruction.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace orv {

class UdpSocket {
 public:
  enum class Wait { kReadable, kTimeout, kError, kStopped };

  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // New socket bound to `local_address`:0 with broadcast allowed. False on any failure.
  bool OpenBroadcast(const char* local_address, int receive_buffer_bytes = 0);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Sends to 255.255.255.255:4079; the byte count, or -1.
  ssize_t SendBroadcast(const void* data, size_t size);
  // Waits for a datagram, at most `timeout_ms`; `stop_fd` (when >= 0) readable means stop.
  Wait WaitReadable(int timeout_ms, int stop_fd);
  // Length of the next datagram without consuming it; -1 on error or when it is longer
  // than `size` (the datagram then stays queued).
  ssize_t Peek(void* buf, size_t size);
  ssize_t Receive(void* buf, size_t size);
  // As Receive; `source` gets the sender's address (network order).
  ssize_t ReceiveFrom(void* buf, size_t size, uint32_t& source);
  int ReceiveBufferSize() const;

 private:
  int fd_ = -1;
};

}  // namespace orv
