#include "ops/AddressPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Ipv4.h"

namespace orv {
namespace {

uint32_t Net(const char* dotted) {
  uint32_t host = 0;
  EXPECT_TRUE(ParseStrictDottedHost(dotted, host)) << dotted;
  return HostToNet(host);
}

TEST(AddressPlan, FilesAreReadOrRefusedWithTheirLine) {
  struct Case {
    const char* name;
    std::string text;
    size_t rows;        // when read
    const char* error;  // when refused: the start of the message
  } cases[] = {
      {"plain", "mac,address,mask,gateway\n00:1a:2b:00:00:01,10.0.0.21,255.255.255.0,10.0.0.1\n", 1, nullptr},
      {"any order, other columns, comments, quotes, CRLF, a BOM",
       "\xEF\xBB\xBFname,Gateway,ADDRESS,Mask,MAC\r\n# the lobby\r\n\r\n\"Lobby, east\",10.0.0.1,10.0.0.21,"
       "255.255.255.0,00-1A-2B-00-00-01\r\nDock,,dhcp,,00:1A:2B:00:00:02\r\n",
       2, nullptr},
      {"by serial", "serial,address\nSN0001,dhcp\n", 1, nullptr},
      {"no key column", "address,mask,gateway\n10.0.0.2,255.0.0.0,10.0.0.1\n", 0,
       "line 1: the header names neither mac nor serial"},
      {"both keys", "mac,serial,address\n", 0, "line 1: the header names both mac and serial"},
      {"no address column", "mac,mask\n", 0, "line 1: the header names no address column"},
      {"bad MAC", "mac,address\n# c\n00:1A:2B:00:00,dhcp\n", 0, "line 3: \"00:1A:2B:00:00\" is not a MAC address"},
      {"leading zero", "mac,address,mask,gateway\n00:1A:2B:00:00:01,10.0.0.021,255.255.255.0,10.0.0.1\n", 0,
       "line 2: address \"10.0.0.021\" is neither"},
      {"static without mask", "mac,address,gateway\n00:1A:2B:00:00:01,10.0.0.21,10.0.0.1\n", 0, "line 2: mask"},
      {"open quote", "mac,address\n\"00:1A:2B:00:00:01,dhcp\n", 0, "line 2: a quote is not closed"},
      {"control character", "mac,address\n00:1A:2B:00:00:01,dh\x1b[2Jcp\n", 0, "line 2: a control character"},
      {"header only", "mac,address\n", 0, "no rows after the header"},
      {"empty", "\n# nothing\n", 0, "no header line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<AddressPlanRow> rows;
    std::string error;
    const bool read = ParseAddressPlan(c.text, rows, error);
    EXPECT_EQ(read, c.error == nullptr) << error;
    if (c.error) {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
      EXPECT_TRUE(rows.empty());
    } else {
      EXPECT_EQ(rows.size(), c.rows);
    }
  }
  std::vector<AddressPlanRow> rows;
  std::string error;
  ASSERT_TRUE(ParseAddressPlan(cases[1].text, rows, error)) << error;
  EXPECT_EQ(rows[0].line, 4);
  EXPECT_EQ(rows[0].key, "00:1A:2B:00:00:01");
  EXPECT_EQ(rows[0].setting.address, Net("10.0.0.21"));
  EXPECT_EQ(rows[0].setting.gateway, Net("10.0.0.1"));
  EXPECT_EQ(rows[1].setting.addressing, Addressing::Dhcp);
  EXPECT_FALSE(ParseAddressPlan(std::string(kMaxPlanBytes + 1, '#'), rows, error));
}

// Each fault of a row, found without sending anything; the network's answer comes from a
// stand-in for the probe.
TEST(AddressPlan, EveryRowIsJudgedBeforeAnythingIsSent) {
  std::vector<CameraRecordPtr> owned;
  const auto camera = [&](const char* ip, uint8_t last, const char* serial) {
    CameraRecordPtr r = CreateCameraRecord();
    r->ip_address = ip;
    r->name = std::string("Cam ") + ip;
    r->mac[0] = 0x00, r->mac[1] = 0x1A, r->mac[5] = last;
    r->serial_number = serial;
    r->local_address = "10.0.0.1";
    owned.push_back(std::move(r));
    return owned.back().get();
  };
  std::vector<CameraRecord*> cameras = {camera("10.0.0.11", 1, "SN1"), camera("10.0.0.12", 2, "SN2"),
                                        camera("10.0.0.13", 3, "SN3"), camera("10.0.0.14", 4, "SN4"),
                                        camera("10.0.0.15", 5, "SN5"), camera("10.0.0.16", 5, "IMP"),
                                        camera("10.0.0.17", 7, "SN7"), camera("10.0.0.18", 8, "SN8"),
                                        camera("10.0.0.19", 9, "SN9"), camera("10.0.0.20", 10, "SN10")};
  const std::string text =
      "mac,address,mask,gateway\n"
      "00:1A:00:00:00:01,10.0.0.51,255.255.255.0,10.0.0.1\n"   // 2: ok
      "00:1A:00:00:00:63,10.0.0.52,255.255.255.0,10.0.0.1\n"   // 3: no such camera
      "00:1A:00:00:00:02,10.0.0.60,255.255.255.0,10.0.0.1\n"   // 4: duplicate
      "00:1A:00:00:00:03,10.0.0.60,255.255.255.0,10.0.0.1\n"   // 5: duplicate
      "00:1A:00:00:00:04,10.0.0.12,255.255.255.0,10.0.0.1\n"   // 6: another camera's
      "00:1A:00:00:00:05,10.0.0.53,255.255.255.0,10.0.0.1\n"   // 7: claimed twice
      "00:1A:00:00:00:07,10.0.9.54,255.255.255.0,10.0.9.1\n"   // 8: outside the adapter's subnet
      "00:1A:00:00:00:08,10.0.0.55,255.255.255.0,10.0.0.1\n"   // 9: something answers there
      "00:1A:00:00:00:09,10.0.0.56,255.255.0.255,10.0.0.1\n"   // 10: not a mask
      "00:1A:00:00:00:0A,dhcp,,\n"                             // 11: ok
      "00:1A:00:00:00:02,10.0.0.57,255.255.255.0,10.0.0.1\n";  // 12: the camera of line 4 again
  std::vector<AddressPlanRow> rows;
  std::string error;
  ASSERT_TRUE(ParseAddressPlan(text, rows, error)) << error;
  Adapter adapter;
  adapter.address = "10.0.0.1";
  adapter.address_net = Net("10.0.0.1");
  adapter.mask_net = Net("255.255.255.0");
  std::vector<uint32_t> asked;
  const auto entries = JudgeAddressPlan(rows, cameras, {adapter}, [&](const std::vector<uint32_t>& addresses) {
    asked = addresses;
    std::vector<AddressProbeResult> out(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i)
      if (addresses[i] == NetToHost(Net("10.0.0.55"))) out[i] = {AddressUse::kInUse, "02:00:00:00:00:99"};
    return out;
  });
  const std::vector<std::pair<PlanFault, std::string>> want = {
      {PlanFault::kNone, "ok"},
      {PlanFault::kNotFound, "no camera found with this MAC"},
      {PlanFault::kDuplicate, "the address is also on line 5"},  // and its camera on line 12
      {PlanFault::kDuplicate, "the address is also on line 4"},
      {PlanFault::kUsedByCamera, "already used by Cam 10.0.0.12 (10.0.0.12)"},
      {PlanFault::kClaimedTwice, "claimed by 2 devices (10.0.0.15, 10.0.0.16)"},
      {PlanFault::kOutsideSubnet, "outside the subnet of adapter 10.0.0.1 (10.0.0.0 mask 255.255.255.0)"},
      {PlanFault::kAnswering, "something answers at this address (MAC 02:00:00:00:00:99)"},
      {PlanFault::kBadSettings, ""},
      {PlanFault::kNone, "ok"},
      {PlanFault::kCameraTwice, "the camera is also on line 4"},
  };
  ASSERT_EQ(entries.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(entries[i].row.line));
    EXPECT_EQ(entries[i].fault, want[i].first) << entries[i].verdict;
    if (!want[i].second.empty()) {
      EXPECT_EQ(entries[i].verdict, want[i].second);
    }
  }
  EXPECT_NE(entries[8].verdict.find("mask"), std::string::npos) << entries[8].verdict;
  EXPECT_EQ(entries[0].camera, cameras[0]);
  EXPECT_TRUE(PlanHasFaults(entries));
  // Only the addresses still in question were asked (a camera named twice is found last).
  EXPECT_EQ(asked, (std::vector<uint32_t>{NetToHost(Net("10.0.0.51")), NetToHost(Net("10.0.0.55")),
                                          NetToHost(Net("10.0.0.57"))}));
  EXPECT_EQ(DescribeSetting(rows[0].setting), "10.0.0.51 mask 255.255.255.0 gateway 10.0.0.1");
}

}  // namespace
}  // namespace orv
