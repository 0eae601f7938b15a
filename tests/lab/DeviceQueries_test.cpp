// Full discovery and unicast discovery against simulated cameras whose web servers behave,
// misbehave or stay silent, in namespaces of the test's own.
#include "ops/DeviceQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "LabCameras.h"
#include "NetLab.h"
#include "TestReceiver.h"
#include "base/Ipv4.h"
#include "discovery/DiscoveryEngine.h"
#include "model/DeviceCredentials.h"
#include "ops/CameraSession.h"

namespace orv::lab {
namespace {

struct Mode {
  const char* extra;
  bool answers;                           // the camera answers its queries whole within the 1000 ms limits
  const char* refusal = "Not Available";  // the firmware version shown when it does not
};

// Each camera's web server in one way; the firmware text names the way.
const Mode kModes[] = {
    {"", true},
    {"http=split", true},
    {"http=nolength", true},
    {"http=chunked", true},
    {"http=split http_delay=600", true},
    {"http=slow http_delay=1500", false},
    {"http=silent", false},
    {"http=cut", false},
    {"http=refuse", false},
    {"status=404", false},
    {"user=other password=notours", false, "Unauthorized"},
};

class QueryLab : public ::testing::Test {
 protected:
  // Each test its own: cameras, credentials, authentication table.
  CameraSession session_;

  void SetUp() override {
    // The simulator takes its account from the environment, as the program may.
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    session_.Credentials().SetDefault({"camadm", "orv4pw"});
    cameras_ = MakeCameras(7, static_cast<int>(std::size(kModes)), 20);
    for (size_t i = 0; i < cameras_.size(); ++i) {
      cameras_[i].extra = kModes[i].extra;
      cameras_[i].firmware = "fw-" + std::to_string(i);
      cameras_[i].firmware_date = "2025-01-" + std::to_string(10 + i);
      cameras_[i].port = 80;  // a unicast probe knows no other port
    }
    std::string error;
    net_ = StartCameras(lab_, 7, cameras_, &error);
    ASSERT_NE(net_, nullptr) << error;
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
};

TEST_F(QueryLab, FullDiscoveryAsksEveryCameraForItsFirmware) {
  TestReceiver receiver;
  DiscoveryEngine& engine = session_.Engine();
  ASSERT_TRUE(engine.StartDiscovery(0, 0, 0, 1, 1, &receiver));
  ASSERT_TRUE(WaitDiscoveryDone(engine, 30000));
  engine.StopDiscovery();
  const auto records = receiver.Records();
  ASSERT_EQ(records.size(), cameras_.size());
  for (size_t i = 0; i < cameras_.size(); ++i) {
    const CameraRecord* r = FindByIp(records, cameras_[i].ip);
    ASSERT_NE(r, nullptr) << cameras_[i].ip;
    EXPECT_EQ(r->firmware_version, kModes[i].answers ? cameras_[i].firmware.c_str() : kModes[i].refusal)
        << kModes[i].extra;
    EXPECT_EQ(r->firmware_date, kModes[i].answers ? cameras_[i].firmware_date.c_str() : "") << kModes[i].extra;
  }
  // One firmware query per delivered camera, none for the duplicates of a second pass: each
  // begins with a request that carries no password ("refuse" logs nothing).
  size_t queries = 0;
  for (const std::string& line : LogLines(net_->log_path, "http ")) queries += LogField(line, "scheme") == "none";
  EXPECT_EQ(queries, cameras_.size() - 1);
}

TEST_F(QueryLab, UnicastRangeListsOnlyCamerasThatAnswerFully) {
  TestReceiver receiver;
  DiscoveryEngine& engine = session_.Engine();
  // Ten addresses on each side of the cameras; the link only reaches 10.61.7.0/24.
  const uint32_t from = ParseDottedHost(SubnetAddress(7, 10));
  const uint32_t to = ParseDottedHost(SubnetAddress(7, 40));
  ASSERT_TRUE(engine.StartDiscovery(1, from, to, 1, 1, &receiver));
  ASSERT_TRUE(WaitDiscoveryDone(engine, 60000));
  engine.StopDiscovery();
  // Only the addresses that accept a connection are offered: every camera but the one
  // that refuses them; the addresses without a camera reset theirs.
  EXPECT_EQ(receiver.IsNewCalls(), std::count_if(std::begin(kModes), std::end(kModes), [](const Mode& m) {
              return std::string(m.extra).find("http=refuse") == std::string::npos;
            }));
  EXPECT_TRUE(receiver.Passes().empty());
  const auto records = receiver.Records();
  size_t expected = 0;
  for (size_t i = 0; i < cameras_.size(); ++i) {
    const LabCamera& c = cameras_[i];
    const CameraRecord* r = FindByIp(records, c.ip);
    EXPECT_EQ(r != nullptr, kModes[i].answers) << c.ip << " " << kModes[i].extra;
    if (!r) continue;
    ++expected;
    EXPECT_EQ(r->origin, Origin::kUnicast);
    EXPECT_EQ(r->name, c.name.c_str());
    EXPECT_EQ(r->model, c.model.c_str());
    EXPECT_EQ(r->serial_number, c.serial.c_str());
    EXPECT_EQ(r->mac_text, c.MacText().c_str());
    EXPECT_EQ(FormatMac(r->mac), c.MacText());
    EXPECT_EQ(r->local_address, net_->pc_address.c_str());
    EXPECT_EQ(r->firmware_version, c.firmware.c_str());
    EXPECT_EQ(FormatDottedNet(r->subnet_mask), c.mask);
    EXPECT_EQ(FormatDottedNet(r->gateway), c.gateway);
    EXPECT_EQ(r->http_port, 0);
  }
  EXPECT_EQ(records.size(), expected);
}

}  // namespace
}  // namespace orv::lab
