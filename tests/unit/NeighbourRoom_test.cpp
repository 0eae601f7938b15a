// Room in the neighbour table: reading /proc/net/arp, and the pause that holds on-link
// queries back once the kernel had no room, within its limit.
#include "net/NeighbourRoom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/Ipv4.h"

namespace orv {
namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(NeighbourRoom, FindsAnAddressInTheKernelsTable) {
  const char* table =
      "IP address       HW type     Flags       HW address            Mask     Device\n"
      "10.72.1.1        0x1         0x2         02:00:00:00:00:01     *        veth0\n"
      "10.72.1.10       0x1         0x0         00:00:00:00:00:00     *        veth0\n";
  struct Case {
    const char* address;
    bool listed;
  } cases[] = {{"10.72.1.1", true},
               {"10.72.1.10", true},  // incomplete: asked for, so not refused for room
               {"10.72.1.100", false},
               {"10.72.1.11", false},
               {"0.0.0.0", false}};
  for (const Case& c : cases)
    EXPECT_EQ(NeighbourRoom::TableHasEntry(table, ParseDottedHost(c.address)), c.listed) << c.address;
  EXPECT_FALSE(NeighbourRoom::TableHasEntry("", ParseDottedHost("10.72.1.1")));
  EXPECT_FALSE(NeighbourRoom::TableHasEntry("IP address       HW type\n", ParseDottedHost("10.72.1.1")));
}

// One adapter, 10.72.0.1/16: 10.72.1.5 is on its subnet, 192.0.2.1 is not.
std::vector<Adapter> OneAdapter() {
  Adapter adapter;
  adapter.address = "10.72.0.1";
  adapter.address_net = ParseDottedNet("10.72.0.1");
  adapter.mask_net = ParseDottedNet("255.255.0.0");
  return {adapter};
}

TEST(NeighbourRoom, AFullTablePausesOnLinkQueriesOnly) {
  NeighbourRoom room(NeighbourRoom::Limits{300, 60000, 5000}, OneAdapter);
  const uint32_t on_link = ParseDottedHost("10.72.1.5");
  const uint32_t routed = ParseDottedHost("192.0.2.1");
  ASSERT_TRUE(room.IsOnLink(on_link));
  ASSERT_FALSE(room.IsOnLink(routed));
  EXPECT_FALSE(room.LackedEntry(routed));  // never the table's fault

  auto start = Clock::now();
  EXPECT_TRUE(room.WaitForRoom(on_link, nullptr));
  EXPECT_LT(MsSince(start), 100);

  room.MarkFull();
  start = Clock::now();
  EXPECT_TRUE(room.WaitForRoom(routed, nullptr));
  EXPECT_LT(MsSince(start), 100);
  EXPECT_TRUE(room.WaitForRoom(on_link, nullptr));
  EXPECT_GE(MsSince(start), 280);
  EXPECT_LT(MsSince(start), 2000);

  // A stop ends the wait at once.
  room.MarkFull();
  std::atomic<bool> cancel{true};
  start = Clock::now();
  EXPECT_FALSE(room.WaitForRoom(on_link, &cancel));
  EXPECT_LT(MsSince(start), 100);
}

// A spell of fullness ends the waits at its limit, and refuses at once until the table has
// not been found full for the spell's gap.
TEST(NeighbourRoom, ASpellOfFullnessHasALimit) {
  NeighbourRoom room(NeighbourRoom::Limits{200, 500, 400}, OneAdapter);
  const uint32_t on_link = ParseDottedHost("10.72.1.5");
  const auto start = Clock::now();
  int tries = 0;
  while (room.WaitForRoom(on_link, nullptr) && MsSince(start) < 5000) {
    ++tries;
    room.MarkFull();  // each try finds no room again
  }
  EXPECT_GE(MsSince(start), 500);
  EXPECT_LT(MsSince(start), 1500);
  EXPECT_GE(tries, 2);
  EXPECT_FALSE(room.WaitForRoom(on_link, nullptr));  // still in the spell: refused at once
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_TRUE(room.WaitForRoom(on_link, nullptr));  // the gap passed: a new chance
}

}  // namespace
}  // namespace orv
