// The discoverers the camera session registers with its engine: each sends its protocol's
// bytes to its protocol's address and reads the answers into what the engine takes.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/Ipv4.h"
#include "discovery/DiscoveryProtocols.h"
#include "model/DeviceCredentials.h"
#include "net/auth/HttpAuth.h"
#include "protocols/onvif/WsDiscoverer.h"
#include "protocols/vendor/VendorDiscoverer.h"

namespace orv {
namespace {

std::string OnvifCorpus(const std::string& name) {
  std::ifstream in(std::string(ORVANDEL_SOURCE_DIR) + "/tests/fuzz/corpus/onvif/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Discoverers, VendorBroadcastsTheRequestToPort4079AndTakesOnlyItsReplies) {
  const VendorDiscoverer vendor;
  EXPECT_EQ(vendor.Protocol(), kProtocolBroadcast);
  EXPECT_EQ(vendor.Port(), 4079);
  EXPECT_EQ(vendor.BuildRequest(), (std::vector<uint8_t>{0x42, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01}));
  ASSERT_EQ(vendor.ReplySize(), 108u);

  std::array<uint8_t, 109> bytes{};
  bytes[3] = 3;                                  // a discovery reply
  const uint8_t address[4] = {192, 168, 0, 20};  // the address it names
  std::copy(std::begin(address), std::end(address), bytes.begin() + 32);
  const std::span<const uint8_t> reply(bytes.data(), 108);
  EXPECT_TRUE(vendor.IsReply(reply));
  EXPECT_FALSE(vendor.IsReply(bytes));             // one byte too long
  EXPECT_FALSE(vendor.IsReply(reply.first(107)));  // one byte short
  bytes[3] = 5;                                    // a set-IP acknowledgement's type
  EXPECT_FALSE(vendor.IsReply(reply));
  bytes[3] = 3;
  const CameraRecordPtr record = vendor.ParseReply(reply, "10.1.2.3");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->origin, Origin::kBroadcast);
  EXPECT_EQ(std::string(record->ip_address), "192.168.0.20");
  EXPECT_EQ(std::string(record->local_address), "10.1.2.3");
}

TEST(Discoverers, WsDiscoveryProbesTheOnvifGroupAndListsEachDevicesServices) {
  SessionCredentials credentials;
  AuthCache auth;
  const WsDiscoverer ws(credentials, auth);
  EXPECT_EQ(ws.Protocol(), kProtocolOnvif);
  EXPECT_EQ(FormatDottedNet(ws.Group()), "239.255.255.250");
  EXPECT_EQ(ws.Port(), 3702);
  const std::string id = ws.NewMessageId();
  EXPECT_NE(ws.BuildProbe(id).find(id), std::string::npos);

  size_t dropped = 0;
  const auto camera = ws.ParseAnswer(OnvifCorpus("probematch-camera.xml"), "uuid:fuzz", &dropped);
  ASSERT_TRUE(camera.has_value());
  ASSERT_EQ(camera->size(), 1u);
  const ProbedDevice& device = camera->front();
  EXPECT_EQ(device.endpoint, "urn:uuid:00000000-0000-4000-8000-001a09000be0");
  EXPECT_EQ(device.name, "Gate Cam");
  EXPECT_EQ(device.hardware, "OV-2100");
  EXPECT_EQ(device.location, "lab");
  // Of its two addresses, the IPv6 one names no host the engine can ask.
  ASSERT_EQ(device.services.size(), 1u);
  EXPECT_EQ(device.services[0].url, "http://10.61.9.11:8080/onvif/device_service");
  EXPECT_EQ(device.services[0].host, "10.61.9.11");
  EXPECT_EQ(device.services[0].port, 8080);
  EXPECT_EQ(dropped, 0u);
  EXPECT_FALSE(ws.ParseAnswer(OnvifCorpus("probematch-camera.xml"), "uuid:other", &dropped).has_value());

  // The cap of one answer is the discoverer's, and what lies past it is counted.
  const auto flood = ws.ParseAnswer(OnvifCorpus("probematch-flood.xml"), "uuid:fuzz", &dropped);
  ASSERT_TRUE(flood.has_value());
  EXPECT_EQ(flood->size(), ws.MaxMatchesPerMessage());
  EXPECT_EQ(dropped, 40 - ws.MaxMatchesPerMessage());
}

}  // namespace
}  // namespace orv
