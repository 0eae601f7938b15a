#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "HttpTestServer.h"
#include "RecordingReceiver.h"
#include "base/Ipv4.h"
#include "discovery/DiscoveryEngine.h"
#include "net/HttpClient.h"
#include "ops/CameraSession.h"
#include "ops/DeviceQueries.h"

namespace orv {
namespace {

using test::Answer;
using test::HttpTestServer;
using test::RecordingReceiver;

const std::string kDeviceInfoPath = "/cgi-bin/httpapi/system.cgi?svc=deviceInfo&action=gets";
const std::string kIpPath = "/cgi-bin/httpapi/system.cgi?svc=ipaddress&action=gets";
const std::string kPsiaPath = "/PSIA/System/deviceInfo";

const std::string kDeviceInfo =
    "deviceName=Gate 1\r\nmodel=OV-200\r\nserialNumber=SN123\r\nmacAddress=00:1A:2B:3C:4D:5E\r\n"
    "firmwareVersion=2.1.0\r\nfirmwareReleasedDate=2024-05-01\r\n";
const std::string kIpInfo = "addressingType=dynamic\r\nsubnetMask=255.255.255.0\r\nDefaultGateway=127.0.0.254\r\n";

// A camera whose three resources answer from a table; absent paths give 404.
struct FakeCamera {
  std::map<std::string, Answer> answers;
  HttpTestServer server;
  explicit FakeCamera(std::map<std::string, Answer> a, const char* address = "127.0.0.1", uint16_t port = 0)
      : answers(std::move(a)),
        server(
            [this](const test::Request& r) {
              auto it = answers.find(r.Path());
              return it == answers.end() ? test::Status(404) : it->second;
            },
            address, port) {}
};

CameraRecordPtr UnicastRecord(uint16_t port, int full_info = 0) {
  CameraRecordPtr r = CreateCameraRecord();
  r->origin = Origin::kUnicast;
  r->probe_attempts = 1;
  r->full_info = full_info;
  CopyText(r->ip_address, "127.0.0.1");
  r->http_port = port;
  return r;
}

TEST(CameraBaseUrl, PortSuffix) {
  CameraRecord r;
  CopyText(r.ip_address, "10.0.0.5");
  for (const auto& [port, url] : std::map<uint16_t, std::string>{
           {0, "http://10.0.0.5"}, {80, "http://10.0.0.5"}, {8080, "http://10.0.0.5:8080"}}) {
    r.http_port = port;
    EXPECT_EQ(CameraBaseUrl(r), url);
  }
}

TEST(CgiLines, KeysAtLineStartCaseAsWritten) {
  std::vector<std::string> values;
  ForEachCgiLine("a=1\r\n\r\n a=2\nA=3\ra=4=5\n", [&](std::string_view line) {
    std::string_view v;
    if (CgiKeyValue(line, "a=", v)) values.emplace_back(v);
  });
  EXPECT_EQ(values, (std::vector<std::string>{"1", "4=5"}));
}

struct ProbeCase {
  const char* name;
  std::string device_info;
  int full_info;
  bool ip_answers;
  bool delivered;
};

class UnicastProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(UnicastProbeTest, DeliversOnlyFullAnswers) {
  const ProbeCase& c = GetParam();
  std::map<std::string, Answer> answers{{kDeviceInfoPath, test::Ok(c.device_info)}};
  if (c.ip_answers) answers[kIpPath] = test::Ok(kIpInfo);
  FakeCamera camera(answers);
  ASSERT_TRUE(camera.server.ok());
  RecordingReceiver receiver;
  CameraSession session;
  auto job = new QueryJob;
  job->queries = &session.Queries();
  job->receiver = &receiver;
  job->camera = *UnicastRecord(camera.server.port(), c.full_info);
  EXPECT_EQ(RunUnicastProbe(job), 0);
  ASSERT_EQ(receiver.DeliveredCount(), c.delivered ? 1u : 0u);
  if (!c.delivered) return;  // the record was deleted (the sanitizer build sees a leak otherwise)
  const CameraRecord& r = *receiver.Delivered(0);
  EXPECT_EQ(r.name, "Gate 1");
  EXPECT_EQ(r.model, "OV-200");
  EXPECT_EQ(r.serial_number, "SN123");
  EXPECT_EQ(r.mac_text, "00:1A:2B:3C:4D:5E");
  const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  EXPECT_EQ(std::memcmp(r.mac, mac, 6), 0);
  EXPECT_EQ(r.local_address, "127.0.0.1");
  EXPECT_EQ(r.ip_mode, "dhcp");
  EXPECT_EQ(r.subnet_mask, ParseDottedNet("255.255.255.0"));
  EXPECT_EQ(r.gateway, ParseDottedNet("127.0.0.254"));
  EXPECT_EQ(r.firmware_version, c.full_info ? "2.1.0" : "");
  EXPECT_EQ(r.firmware_date, c.full_info ? "2024-05-01" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnicastProbeTest,
    ::testing::Values(
        ProbeCase{"Complete", kDeviceInfo, 0, true, true},
        ProbeCase{"CompleteWithFirmware", kDeviceInfo, 1, true, true},
        ProbeCase{"OtherLineOrder",
                  "macAddress=00:1A:2B:3C:4D:5E\nserialNumber=SN123\nmodel=OV-200\ndeviceName=Gate 1\n", 0, true, true},
        ProbeCase{"SpaceBeforeName", "\r\n deviceName=Gate 1\r\nmodel=OV-200\r\nserialNumber=SN123\r\nmacAddress=x\r\n",
                  0, true, false},
        ProbeCase{"MissingMac", "deviceName=Gate 1\r\nmodel=OV-200\r\nserialNumber=SN123\r\n", 0, true, false},
        ProbeCase{"IpQueryFails", kDeviceInfo, 0, false, false}),
    [](const ::testing::TestParamInfo<ProbeCase>& p) { return std::string(p.param.name); });

TEST(UnicastProbe, RefusedDeliveryAndSilentAddressDeleteTheRecord) {
  FakeCamera camera({{kDeviceInfoPath, test::Ok(kDeviceInfo)}, {kIpPath, test::Ok(kIpInfo)}});
  ASSERT_TRUE(camera.server.ok());
  RecordingReceiver receiver;
  receiver.accept = false;
  for (uint16_t port : {camera.server.port(), uint16_t{1}}) {
    CameraSession session;
    auto job = new QueryJob;
    job->queries = &session.Queries();
    job->receiver = &receiver;
    job->camera = *UnicastRecord(port);
    RunUnicastProbe(job);
  }
  EXPECT_EQ(receiver.DeliveredCount(), 0u);
  EXPECT_EQ(camera.server.requests().size(), 2u);  // the first camera was asked both questions
}

TEST(CgiQueries, FieldRules) {
  const std::string long_name(80, 'n');
  FakeCamera camera({{kDeviceInfoPath, test::Ok("deviceName=" + long_name + "\nmacAddress=0A:0B:zz\n")},
                     {kIpPath, test::Ok("addressingType=DHCP\nsubnetMask=bogus\n")}});
  ASSERT_TRUE(camera.server.ok());
  CameraRecordPtr r = UnicastRecord(camera.server.port());
  CopyText(r->ip_mode, "static");
  r->mac[2] = 0x77;
  r->gateway = 42;
  CHttpClient client;
  EXPECT_FALSE(QueryCgiDeviceInfo(client, *r));  // no model, serial
  EXPECT_EQ(std::string(r->name), std::string(63, 'n'));
  EXPECT_EQ(r->mac[0], 0x0A);
  EXPECT_EQ(r->mac[1], 0x0B);
  EXPECT_EQ(r->mac[2], 0x77);  // after a failed number: kept
  EXPECT_TRUE(QueryCgiIpAddress(client, *r));
  EXPECT_EQ(r->ip_mode, "static");
  EXPECT_EQ(r->subnet_mask, 0xFFFFFFFFu);
  EXPECT_EQ(r->gateway, 42u);
}

struct PsiaCase {
  const char* name;
  Answer answer;
  const char* version;
  const char* date;
};

class PsiaQueryTest : public ::testing::TestWithParam<PsiaCase> {};

TEST_P(PsiaQueryTest, WritesFirmwareFieldsAndReports) {
  const PsiaCase& c = GetParam();
  FakeCamera camera({{kPsiaPath, c.answer}});
  ASSERT_TRUE(camera.server.ok());
  RecordingReceiver receiver;
  CameraRecordPtr r = UnicastRecord(camera.server.port());
  CopyText(r->firmware_version, "old");
  CopyText(r->firmware_date, "old");
  CameraSession session;
  auto job = new QueryJob;
  job->queries = &session.Queries();
  job->receiver = &receiver;
  r->id = 5;
  job->camera = *r;  // the job's copy: the record is written only where the update is applied
  RunFullInfoQuery(job);
  EXPECT_EQ(r->firmware_version, "old");
  const std::vector<CameraUpdate> updates = receiver.Updated();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].id, 5u);
  ApplyCameraUpdate(*r, updates[0]);
  EXPECT_EQ(r->firmware_version, c.version);
  EXPECT_EQ(r->firmware_date, c.date);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PsiaQueryTest,
    ::testing::Values(PsiaCase{"Both",
                               test::Ok("<DeviceInfo><firmwareVersion>V1.2</firmwareVersion>"
                                        "<firmwareReleasedDate>2023-01-02</firmwareReleasedDate></DeviceInfo>"),
                               "V1.2", "2023-01-02"},
                      PsiaCase{"NoDate", test::Ok("<firmwareVersion>V1.2</firmwareVersion>"), "V1.2", ""},
                      PsiaCase{"ClosingFirst", test::Ok("</firmwareVersion><firmwareVersion>V1"), "", ""},
                      PsiaCase{"Status404", test::Status(404, "<firmwareVersion>V1</firmwareVersion>"), "Not Available",
                               ""},
                      // The answer in pieces, as embedded servers write it: the version must not depend on timing.
                      PsiaCase{"SplitAnswer",
                               Answer{{{"HTTP/1.1 200 OK\r\nContent-Length: 39\r\n\r\n"},
                                       {"<firmwareVersion>V9</firmwareVersion>\r\n", 200}},
                                      false},
                               "V9", ""}),
    [](const ::testing::TestParamInfo<PsiaCase>& p) { return std::string(p.param.name); });

// The engine's enumeration, counted by the records it offers; addresses on loopback
// without a server refuse at once, so every probe ends quickly.
void RunUnicast(uint32_t from, uint32_t to, RecordingReceiver& receiver) {
  CameraSession session;
  DiscoveryEngine& engine = session.Engine();
  ASSERT_TRUE(engine.StartDiscovery(1, from, to, 0, 1, &receiver));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (engine.IsDiscoveryBusy() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(engine.IsDiscoveryBusy());
  engine.StopDiscovery();
}

TEST(UnicastDiscovery, StartAfterEndMakesNoRecord) {
  RecordingReceiver receiver;
  RunUnicast(ParseDottedHost("127.0.3.20"), ParseDottedHost("127.0.3.10"), receiver);
  EXPECT_EQ(receiver.offered, 0);
  EXPECT_EQ(receiver.passes, 0);
}

TEST(UnicastDiscovery, EndsAfterTheLastAddress) {
  // Nothing answers there (ConnectSweep_test counts the addresses visited): the range ends.
  RecordingReceiver receiver;
  RunUnicast(0xFFFFFFFAu, 0xFFFFFFFFu, receiver);
  EXPECT_EQ(receiver.offered, 0);
  EXPECT_EQ(receiver.DeliveredCount(), 0u);
}

TEST(UnicastDiscovery, ElevenAddressesOneCamera) {
  // Records of a unicast range carry no port: the camera listens on 80.
  FakeCamera camera({{kDeviceInfoPath, test::Ok(kDeviceInfo)}, {kIpPath, test::Ok(kIpInfo)}}, "127.0.4.15", 80);
  ASSERT_TRUE(camera.server.ok()) << "cannot listen on 127.0.4.15:80";
  RecordingReceiver receiver;
  RunUnicast(ParseDottedHost("127.0.4.10"), ParseDottedHost("127.0.4.20"), receiver);
  EXPECT_EQ(receiver.offered, 1);  // the other addresses refuse the connection
  EXPECT_EQ(receiver.DeliveredAddresses(), std::vector<std::string>{"127.0.4.15"});
  ASSERT_EQ(receiver.DeliveredCount(), 1u);
  EXPECT_EQ(receiver.Delivered(0)->origin, Origin::kUnicast);
  EXPECT_EQ(receiver.Delivered(0)->local_address, "127.0.0.1");
}

}  // namespace
}  // namespace orv
