// The firmware query of a full discovery: "Not Available" stays the cell's text, and the
// record says why beside it, for each way a camera can fail to answer.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "HttpTestServer.h"
#include "net/HttpClient.h"
#include "protocols/CameraHttp.h"
#include "protocols/psia/Psia.h"

namespace orv {
namespace {

struct ReasonCase {
  const char* name;
  std::optional<test::Answer> answer;  // none: nothing listens
  const char* version;
  const char* reason;
};

class FirmwareReason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(FirmwareReason, IsToldBesideTheText) {
  const ReasonCase& c = GetParam();
  std::optional<test::HttpTestServer> server;
  uint16_t port = 1;  // nothing listens on port 1
  if (c.answer) {
    server.emplace([answer = *c.answer](const test::Request&) { return answer; });
    ASSERT_TRUE(server->ok());
    port = server->port();
  }
  CameraRecord camera;
  camera.origin = Origin::kUnicast;
  CopyText(camera.ip_address, "127.0.0.1");
  camera.http_port = port;
  CHttpClient client;
  QueryPsiaDeviceInfo(client, camera);
  EXPECT_EQ(camera.firmware_version, c.version);
  EXPECT_EQ(camera.firmware_reason, c.reason);
}

const std::string kInfo = "<DeviceInfo><firmwareVersion>3.1.9</firmwareVersion></DeviceInfo>";

INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareReason,
    ::testing::Values(ReasonCase{"Answered", test::Ok(kInfo), "3.1.9", ""},
                      ReasonCase{"ServerError", test::Status(500, "oops"), "Not Available", "HTTP 500"},
                      ReasonCase{"Refused", std::nullopt, "Not Available", "connection refused"},
                      // Takes the request and never answers: the query's own limit, 1 s.
                      ReasonCase{"Silent", test::Answer{{}, true, true}, "Not Available", "no answer in 1 s"},
                      // Another service's greeting, then the end: no whole answer came.
                      ReasonCase{"Garbage", test::Plain("SSH-2.0-OpenSSH_9.2\r\n"), "Not Available",
                                 "connection closed by the camera"},
                      ReasonCase{"Unauthorized", test::Status(401), kUnauthorizedText, ""}),
    [](const ::testing::TestParamInfo<ReasonCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace orv
