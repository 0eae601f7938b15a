#pragma once
// Room in the kernel's neighbour (ARP) table for the cameras on the PC's own subnet.
//
// Every on-link peer needs an entry in that table, and the table is one for the whole host
// (every network namespace shares it), at most net.ipv4.neigh.default.gc_thresh3 entries
// (1024 by default). An entry that has just been answered stays REACHABLE for 15 to 45 s
// and cannot be evicted meanwhile, so past about a thousand cameras on one subnet the
// kernel drops a new connection's SYN before it leaves (dmesg: "neighbor table overflow")
// and the connect waits for nothing.
//
// A query that could not connect to an on-link camera asks LackedEntry: when this
// namespace's table (/proc/net/arp) holds no entry at all for the camera, no room was
// found for it. MarkFull then pauses every on-link query for pause_ms (WaitForRoom), so
// that the workers do not spend their seconds on SYNs that cannot leave, and the query is
// made again once there is a chance of room. A spell of fullness (pauses less than
// spell_gap_ms apart) lasts at most wait_limit_ms: after that, on-link queries are refused
// at once until no query has lacked room for spell_gap_ms, so that a discovery of more
// cameras than the table holds ends within the limit instead of trying each in turn.
//
// Threads: one object is shared by all the workers of a session; every member may be called
// from any thread (one mutex guards the pause and the adapter list).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "net/Adapters.h"

namespace orv {

class NeighbourRoom {
 public:
  using Clock = std::chrono::steady_clock;
  struct Limits {
    int pause_ms = 1000;
    int wait_limit_ms = 60000;
    int spell_gap_ms = 5000;
  };
  // The local adapters, as ReadAdapters gives them (a test's own list in tests).
  using AdapterReader = std::function<std::vector<Adapter>()>;
  NeighbourRoom() = default;
  explicit NeighbourRoom(Limits limits, AdapterReader read_adapters = ReadAdapters)
      : limits_(limits), read_adapters_(std::move(read_adapters)) {}

  // Whether `address` (host order) is on the subnet of a local adapter (the adapters are
  // read again at most every second).
  bool IsOnLink(uint32_t address);
  // `address` is on-link and the table of this namespace holds no entry for it.
  bool LackedEntry(uint32_t address);
  void MarkFull();
  // Waits while on-link queries are paused: true when `address` may be tried now (at once
  // when it is not on-link or nothing is paused); false when the spell of fullness has
  // lasted its limit or `cancel` turned true.
  bool WaitForRoom(uint32_t address, const std::atomic<bool>* cancel);

  // Whether the text of a /proc/net/arp table lists `address` (host order); exposed for tests.
  static bool TableHasEntry(std::string_view table, uint32_t address);

 private:
  const Limits limits_{};
  const AdapterReader read_adapters_ = ReadAdapters;
  std::mutex lock_;
  Clock::time_point paused_until_{};
  Clock::time_point spell_start_{};  // the first MarkFull of the current spell
  Clock::time_point adapters_read_{};
  std::vector<Adapter> adapters_;
};

}  // namespace orv
