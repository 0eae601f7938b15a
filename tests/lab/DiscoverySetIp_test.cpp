// The set-IP datagram exchange against the simulator, and what a later discovery then sees.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "LabCameras.h"
#include "NetLab.h"
#include "TestReceiver.h"
#include "base/Ipv4.h"
#include "discovery/DiscoveryEngine.h"
#include "ops/CameraSession.h"
#include "ops/DeviceQueries.h"
#include "protocols/vendor/Datagrams.h"

namespace orv::lab {
namespace {

struct SetIpCase {
  const char* label;
  const char* camera_fields;  // the camera's set-IP behaviour
  Addressing type;
  bool acknowledged;
  // What the next discovery shows.
  const char* address;
  const char* ip_mode;
  const char* mask;
  const char* gateway;
  int min_ms, max_ms;  // how long the exchange takes
};

class SetIpLab : public ::testing::TestWithParam<SetIpCase> {};

TEST_P(SetIpLab, ExchangeAndResultingReply) {
  const SetIpCase& k = GetParam();
  NetLab lab;
  std::string error;
  auto cameras = MakeCameras(4, 2);
  cameras[0].flags = 1;
  cameras[0].extra = k.camera_fields;
  NetLab::Network* net = StartCameras(lab, 4, cameras, &error);
  ASSERT_NE(net, nullptr) << error;

  const bool dhcp_or_apipa = k.type != Addressing::Static;
  const auto start = std::chrono::steady_clock::now();
  const bool ok = SetIpByDatagram(
      net->pc_address.c_str(), cameras[0].mac, k.type, dhcp_or_apipa ? 0 : ParseDottedNet("10.4.0.77"),
      dhcp_or_apipa ? 0 : ParseDottedNet("255.255.0.0"), dhcp_or_apipa ? 0 : ParseDottedNet("10.4.0.1"));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(ok, k.acknowledged);
  EXPECT_GE(took.count(), k.min_ms);
  EXPECT_LE(took.count(), k.max_ms);

  // The request as the camera saw it: aimed at its MAC, the reserved bytes zero.
  ASSERT_TRUE(WaitForLogLines(net->log_path, "setip ", 1, 2000));
  const std::string line = LogLines(net->log_path, "setip ")[0];
  EXPECT_EQ(LogField(line, "mac"), cameras[0].MacText());
  EXPECT_EQ(LogField(line, "type"), std::to_string(AddressingBit(k.type)));
  EXPECT_EQ(LogField(line, "ip"), dhcp_or_apipa ? "0.0.0.0" : "10.4.0.77");
  EXPECT_EQ(LogField(line, "zero"), "yes");

  TestReceiver receiver;
  CameraSession session;
  DiscoveryEngine& engine = session.Engine();
  ASSERT_TRUE(engine.StartDiscovery(0, 0, 0, 0, 1, &receiver));
  ASSERT_TRUE(WaitDiscoveryDone(engine, 10000));
  const auto records = receiver.Records();
  ASSERT_EQ(records.size(), 2u);
  const CameraRecord* moved = FindByIp(records, k.address);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(0, std::memcmp(moved->mac, cameras[0].mac, 6));
  EXPECT_EQ(moved->ip_mode, k.ip_mode);
  EXPECT_EQ(moved->subnet_mask, ParseDottedNet(k.mask));
  EXPECT_EQ(moved->gateway, ParseDottedNet(k.gateway));
  EXPECT_NE(FindByIp(records, cameras[1].ip), nullptr);  // the other camera is untouched
}

// cameras[0] of MakeCameras(4, ...) sits at 10.61.4.10/24 with gateway 10.61.4.1.
INSTANTIATE_TEST_SUITE_P(
    Modes, SetIpLab,
    ::testing::Values(SetIpCase{"StaticMoves", "", Addressing::Static, true, "10.4.0.77", "static", "255.255.0.0",
                                "10.4.0.1", 0, 900},
                      SetIpCase{"DhcpKeepsAddress", "", Addressing::Dhcp, true, "10.61.4.10", "dhcp", "255.255.255.0",
                                "10.61.4.1", 0, 900},
                      SetIpCase{"ApipaKeepsAddress", "", Addressing::Apipa, true, "10.61.4.10", "apipa",
                                "255.255.255.0", "10.61.4.1", 0, 900},
                      SetIpCase{"WrongTypeFailsAtOnce", "setip=wrongtype", Addressing::Static, false, "10.61.4.10",
                                "static", "255.255.255.0", "10.61.4.1", 0, 900},
                      SetIpCase{"SilenceFailsAfterASecond", "setip=silent", Addressing::Static, false, "10.61.4.10",
                                "static", "255.255.255.0", "10.61.4.1", 950, 3000},
                      // 4-byte datagrams every 200 ms: read off, and the
                      // wait still ends one second after the request.
                      SetIpCase{"JunkDoesNotProlongTheWait", "setip=junk", Addressing::Static, false, "10.61.4.10",
                                "static", "255.255.255.0", "10.61.4.1", 950, 1300}),
    [](const ::testing::TestParamInfo<SetIpCase>& param_info) { return param_info.param.label; });

// Closing the window cancels a set-IP that waits among junk datagrams: the wait ends at once.
TEST(SetIpCancel, CancelEndsTheWaitAtOnce) {
  NetLab lab;
  std::string error;
  auto cameras = MakeCameras(4, 1);
  cameras[0].extra = "setip=junk";
  NetLab::Network* net = StartCameras(lab, 4, cameras, &error);
  ASSERT_NE(net, nullptr) << error;
  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(SetIpByDatagram(net->pc_address.c_str(), cameras[0].mac, Addressing::Dhcp, 0, 0, 0, &cancel));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  canceller.join();
  EXPECT_GE(took.count(), 280);
  EXPECT_LT(took.count(), 450);
}

}  // namespace
}  // namespace orv::lab
