#include "ops/ProtocolRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HttpTestServer.h"

namespace orv {
namespace {

struct RegistryCase {
  Origin origin;
  CommandKind kind;
  const char* driver;
};

TEST(ProtocolRegistry, DriverOfEachOriginAndKind) {
  const RegistryCase cases[] = {
      {Origin::kBroadcast, CommandKind::FirmwareUpdate, "psia"},
      {Origin::kBroadcast, CommandKind::Reboot, "psia"},
      {Origin::kBroadcast, CommandKind::FactoryReset, "cgi"},
      {Origin::kBroadcast, CommandKind::SetIp, "vendor"},
      {Origin::kBroadcast, CommandKind::HttpCommand, "http"},
      {Origin::kUnicast, CommandKind::FirmwareUpdate, "psia"},
      {Origin::kUnicast, CommandKind::Reboot, "psia"},
      {Origin::kUnicast, CommandKind::FactoryReset, "cgi"},
      {Origin::kUnicast, CommandKind::SetIp, "cgi"},
      {Origin::kUnicast, CommandKind::HttpCommand, "http"},
      {Origin::kOnvif, CommandKind::FirmwareUpdate, "onvif"},
      {Origin::kOnvif, CommandKind::Reboot, "onvif"},
      {Origin::kOnvif, CommandKind::FactoryReset, "onvif"},
      {Origin::kOnvif, CommandKind::SetIp, "onvif"},
      {Origin::kOnvif, CommandKind::HttpCommand, "http"},
      // An origin without a line of its own is served as one found by broadcast.
      {static_cast<Origin>(7), CommandKind::SetIp, "vendor"},
      {static_cast<Origin>(7), CommandKind::Reboot, "psia"},
  };
  for (const RegistryCase& c : cases) {
    SCOPED_TRACE("origin " + std::to_string(static_cast<int>(c.origin)) + " kind " +
                 std::to_string(static_cast<int>(c.kind)));
    EXPECT_STREQ(DriverFor(c.origin, c.kind).Name(), c.driver);
  }
  // Every line names a driver for every kind, and only the datagram goes by MAC rather than
  // to the camera's address.
  EXPECT_EQ(ProtocolTable().size(), 3u);
  for (const ProtocolLine& line : ProtocolTable())
    for (const CameraDriver* driver : line.drivers) {
      ASSERT_NE(driver, nullptr);
      EXPECT_EQ(driver->UsesCameraAddress(), std::string(driver->Name()) != "vendor") << driver->Name();
    }
}

TEST(ProtocolRegistry, CommandOutsideItsProtocolFailsUnsent) {
  // A camera that would accept anything: a command its driver does not have still fails,
  // and nothing reaches the camera.
  test::HttpTestServer server([](const test::Request&) { return test::Ok("<statusCode>1</statusCode> OK"); });
  ASSERT_TRUE(server.ok());
  DeviceTarget target;
  target.address = "127.0.0.1";
  target.port = server.port();
  const CameraDriver& psia = DriverFor(Origin::kUnicast, CommandKind::Reboot);
  EXPECT_EQ(psia.FactoryReset(target), CommandResult::kFail);
  EXPECT_EQ(psia.SetAddress(target, {}).result, CommandResult::kFail);
  const FreeCommandOutcome free = psia.SendCommand(target, "/x");
  EXPECT_EQ(free.result, CommandResult::kNotAvailable);
  EXPECT_EQ(free.log, "127.0.0.1 : Not Available\r\n===============================\r\n\r\n");
  const CameraDriver& cgi = DriverFor(Origin::kUnicast, CommandKind::SetIp);
  EXPECT_EQ(cgi.Reboot(target), CommandResult::kFail);
  const std::vector<uint8_t> image(100, 'F');
  EXPECT_EQ(cgi.UpdateFirmware(target, image, {}), CommandResult::kFail);
  // ONVIF has no APIPA setting.
  target.device_service = "http://127.0.0.1:" + std::to_string(server.port()) + "/onvif/device_service";
  const SetAddressOutcome apipa = DriverFor(Origin::kOnvif, CommandKind::SetIp).SetAddress(target, {Addressing::Apipa});
  EXPECT_EQ(apipa.result, CommandResult::kFail);
  EXPECT_FALSE(apipa.moved);
  EXPECT_TRUE(server.requests().empty());
  // The same target through a driver that has the command does reach the camera.
  EXPECT_EQ(psia.Reboot(target), CommandResult::kSuccess);
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace orv
