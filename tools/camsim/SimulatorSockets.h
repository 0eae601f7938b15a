#pragma once
// What the simulator's parts share inside it: the epoll tags of its sockets, the key of a
// camera's web endpoint, and sendmsg from a chosen address. Not for anything outside camsim.

#include <netinet/in.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace camsim {

inline constexpr uint64_t kTagUdp = 2, kTagListener = 3, kTagConnection = 4, kTagWs = 5, kTagLink = 6;

inline uint64_t Tag(uint64_t type, uint64_t value) { return (type << 56) | value; }

inline uint64_t EndpointKey(uint32_t address, uint16_t port) { return (uint64_t{address} << 16) | port; }

// sendmsg to `to`, on interface `if_index` and from address `source` (host order) when
// they are not 0.
ssize_t SendVia(int fd, const sockaddr_in& to, const void* data, size_t size, int if_index, uint32_t source);

}  // namespace camsim
