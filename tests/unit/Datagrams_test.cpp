#include "protocols/vendor/Datagrams.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/Ipv4.h"

namespace orv {
namespace {

// A reply as a camera writes it, built field by field from the wire table.
std::vector<uint8_t> Reply(uint32_t flags, uint16_t port, const std::string& name, size_t size = 108, uint8_t mark0 = 0,
                           uint16_t type = 3) {
  std::vector<uint8_t> d(size, 0);
  if (size < 108) return d;
  d[0] = mark0;
  d[2] = static_cast<uint8_t>(type >> 8);
  d[3] = static_cast<uint8_t>(type);
  d[4] = 0xEE;  // ignored bytes carry junk
  d[16] = static_cast<uint8_t>(port >> 8);
  d[17] = static_cast<uint8_t>(port);
  const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  std::memcpy(&d[18], mac, 6);
  d[28] = static_cast<uint8_t>(flags >> 24);
  d[31] = static_cast<uint8_t>(flags);
  const uint8_t ip[4] = {192, 168, 0, 20}, mask[4] = {255, 255, 255, 0}, gw[4] = {192, 168, 0, 1};
  std::memcpy(&d[32], ip, 4);
  std::memcpy(&d[36], mask, 4);
  std::memcpy(&d[40], gw, 4);
  std::memcpy(&d[44], "NC-2000", 7);
  std::memcpy(&d[76], "SN0001", 6);
  std::memcpy(&d[92], name.data(), std::min<size_t>(name.size(), 16));
  return d;
}

TEST(Datagrams, DiscoveryRequestBytes) {
  const std::array<uint8_t, 8> expected = {0x42, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(BuildDiscoveryRequest(), expected);
}

TEST(Datagrams, ReplyFieldsGoToTheRecord) {
  auto d = Reply(1, 8080, "Lobby");
  CameraRecordPtr r = ParseDiscoveryReply(d, "10.1.2.3");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->origin, Origin::kBroadcast);
  EXPECT_EQ(r->ip_address, "192.168.0.20");
  EXPECT_EQ(r->http_port, 8080);
  EXPECT_EQ(r->mac_text, "00:1A:2B:3C:4D:5E");
  EXPECT_EQ(r->mac[5], 0x5E);
  EXPECT_EQ(FormatDottedNet(r->subnet_mask), "255.255.255.0");
  EXPECT_EQ(FormatDottedNet(r->gateway), "192.168.0.1");
  EXPECT_EQ(r->model, "NC-2000");
  EXPECT_EQ(r->serial_number, "SN0001");
  EXPECT_EQ(r->name, "Lobby");
  EXPECT_EQ(r->local_address, "10.1.2.3");
  EXPECT_EQ(r->firmware_version, "");
  EXPECT_EQ(r->probe_attempts, 0);
}

struct FlagCase {
  uint32_t flags;
  const char* mode;
};
class ReplyFlags : public ::testing::TestWithParam<FlagCase> {};
TEST_P(ReplyFlags, AddressingMode) {
  auto r = ParseDiscoveryReply(Reply(GetParam().flags, 80, "x"), "10.0.0.1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ip_mode, GetParam().mode);
}
INSTANTIATE_TEST_SUITE_P(Flags, ReplyFlags,
                         ::testing::Values(FlagCase{1, "static"}, FlagCase{3, "static"}, FlagCase{2, "dhcp"},
                                           FlagCase{6, "dhcp"}, FlagCase{4, "apipa"}, FlagCase{0, ""},
                                           FlagCase{0x10000000, ""}),
                         [](const auto& c) { return "flags_" + std::to_string(c.param.flags); });

TEST(Datagrams, NameFillingAllSixteenBytes) {
  auto r = ParseDiscoveryReply(Reply(1, 0, "ABCDEFGHIJKLMNOP"), "10.0.0.1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(r->http_port, 0);
}

TEST(Datagrams, ForeignDatagramsAreRejected) {
  EXPECT_FALSE(ParseDiscoveryReply(Reply(1, 80, "x", 107), "10.0.0.1"));
  EXPECT_FALSE(ParseDiscoveryReply(Reply(1, 80, "x", 109), "10.0.0.1"));
  EXPECT_FALSE(ParseDiscoveryReply(Reply(1, 80, "x", 108, 0x42), "10.0.0.1"));
  EXPECT_FALSE(ParseDiscoveryReply(Reply(1, 80, "x", 108, 0, 5), "10.0.0.1"));
  EXPECT_FALSE(ParseDiscoveryReply(Reply(1, 80, "x", 108, 0, 2), "10.0.0.1"));
}

TEST(Datagrams, SetIpRequestBytes) {
  const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  auto d = BuildSetIpRequest(mac, Addressing::Static, ParseDottedNet("10.0.0.9"), ParseDottedNet("255.255.255.0"),
                             ParseDottedNet("10.0.0.1"));
  std::array<uint8_t, 64> e{};
  const uint8_t header[8] = {0x42, 0x00, 0x00, 0x04, 0x00, 0x38, 0x00, 0x01};
  std::memcpy(e.data(), header, 8);
  std::memcpy(&e[10], mac, 6);
  e[28] = 10, e[29] = 0, e[30] = 0, e[31] = 9;
  e[35] = 1;
  e[44] = 255, e[45] = 255, e[46] = 255, e[47] = 0;
  e[60] = 10, e[61] = 0, e[62] = 0, e[63] = 1;
  EXPECT_EQ(d, e);

  auto dhcp = BuildSetIpRequest(mac, Addressing::Dhcp, 0, 0, 0);
  EXPECT_EQ(dhcp[35], 2);
  EXPECT_EQ(dhcp[28] | dhcp[29] | dhcp[30] | dhcp[31] | dhcp[44] | dhcp[60], 0);
}

// Whoever answers discovery names an address: only one that can be a camera's is ever
// contacted, and one other than the reply's sender is only marked.
TEST(Datagrams, ClaimedAddressTrust) {
  struct Case {
    const char* claimed;
    const char* source;
    const char* mask;
    AddressTrust trust;
  };
  const std::set<std::string> own = {"192.168.77.1", "10.0.0.1"};
  for (const Case& c : {Case{"192.168.77.20", "192.168.77.20", "255.255.255.0", AddressTrust::kConfirmed},
                        Case{"192.168.77.21", "192.168.77.20", "255.255.255.0", AddressTrust::kUnconfirmed},
                        Case{"8.8.8.8", "192.168.77.2", "255.255.255.0", AddressTrust::kUnconfirmed},
                        Case{"127.0.0.1", "192.168.77.2", "255.255.255.0", AddressTrust::kNever},
                        Case{"127.0.0.1", "127.0.0.1", "255.0.0.0", AddressTrust::kNever},
                        Case{"0.0.0.0", "192.168.77.2", "255.255.255.0", AddressTrust::kNever},
                        Case{"224.0.0.251", "192.168.77.2", "255.255.255.0", AddressTrust::kNever},
                        Case{"239.255.255.250", "192.168.77.2", "0.0.0.0", AddressTrust::kNever},
                        Case{"255.255.255.255", "192.168.77.2", "255.255.255.0", AddressTrust::kNever},
                        Case{"240.0.0.1", "192.168.77.2", "255.255.255.0", AddressTrust::kNever},
                        Case{"192.168.77.255", "192.168.77.2", "255.255.255.0", AddressTrust::kNever},
                        Case{"192.168.77.255", "192.168.77.255", "255.255.0.0", AddressTrust::kConfirmed},
                        Case{"192.168.77.1", "192.168.77.1", "255.255.255.0", AddressTrust::kNever},
                        Case{"10.0.0.1", "192.168.77.2", "255.255.255.0", AddressTrust::kNever}})
    EXPECT_EQ(ClaimedAddressTrust(ParseDottedNet(c.claimed), ParseDottedNet(c.source), ParseDottedNet(c.mask), own),
              c.trust)
        << c.claimed << " from " << c.source;
}

TEST(Datagrams, SetIpAcknowledgement) {
  const std::array<uint8_t, 8> ack = {0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF};
  const std::array<uint8_t, 8> other_type = {0, 0, 0, 3, 0, 0, 0, 0};
  const std::array<uint8_t, 8> marked = {0x42, 0, 0, 5, 0, 0, 0, 0};
  EXPECT_TRUE(IsSetIpAcknowledgement(ack));
  EXPECT_FALSE(IsSetIpAcknowledgement(other_type));
  EXPECT_FALSE(IsSetIpAcknowledgement(marked));
}

}  // namespace
}  // namespace orv
