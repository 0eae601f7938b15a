// The command-line device commands, run in-process against scripted cameras on loopback
// addresses found by a unicast discovery.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "DeviceCommand.h"
#include "HttpTestServer.h"
#include "ops/DeviceCommands.h"

namespace orv::cli {
namespace {

using test::Answer;
using test::HttpTestServer;

const std::string kDeviceInfoPath = "/cgi-bin/httpapi/system.cgi?svc=deviceInfo&action=gets";
const std::string kIpPath = "/cgi-bin/httpapi/system.cgi?svc=ipaddress&action=gets";

// Two cameras on port 80 at <prefix>.11 and <prefix>.12 in a range <prefix>.10-.13; each
// test uses its own prefix, so tests may run side by side.
struct Site {
  std::vector<std::unique_ptr<HttpTestServer>> cameras;
  std::string prefix;
  Site(const std::string& p, std::function<Answer(int, const test::Request&)> command) : prefix(p) {
    for (int i : {11, 12}) {
      const std::string address = prefix + "." + std::to_string(i);
      cameras.push_back(std::make_unique<HttpTestServer>(
          [i, command](const test::Request& r) {
            if (r.Path() == kDeviceInfoPath)
              return test::Ok("deviceName=cam" + std::to_string(i) + "\nmodel=M\nserialNumber=S" + std::to_string(i) +
                              "\nmacAddress=02:00:00:00:00:" + std::to_string(i) + "\n");
            if (r.Path() == kIpPath) return test::Ok("addressingType=static\n");
            return command(i, r);
          },
          address.c_str(), 80));
    }
  }
  bool ok() const { return cameras[0]->ok() && cameras[1]->ok(); }
  std::string Range() const { return prefix + ".10-" + prefix + ".13"; }
  // The command requests a camera received (its discovery queries left out).
  std::vector<test::Request> Commands(int index) {
    std::vector<test::Request> out;
    for (const auto& r : cameras[index]->requests())
      if (r.Path() != kDeviceInfoPath && r.Path() != kIpPath) out.push_back(r);
    return out;
  }
};

struct CliRun {
  int status;
  std::string out, err;
};

CliRun RunCommand(const std::string& command, const std::vector<std::string>& args, bool interactive = false,
                  const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = DeviceCommandMain(command, args, in, out, err, interactive);
  return {status, out.str(), err.str()};
}

TEST(CliCommands, RebootReportsEachCameraAndFailsWhenOneFails) {
  Site site("127.0.5", [](int i, const test::Request&) {
    return i == 11 ? test::Ok("<statusCode>1</statusCode>") : test::Status(401);
  });
  ASSERT_TRUE(site.ok());
  const CliRun run = RunCommand("reboot", {"--range", site.Range(), "--select", "all", "--yes"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "127.0.5.11\tSuccess\n127.0.5.12\tUnauthorized\n");
  ASSERT_EQ(site.Commands(0).size(), 1u);
  EXPECT_EQ(site.Commands(0)[0].Path(), "/PSIA/System/reboot");
}

TEST(CliCommands, SetIpGivesConsecutiveAddressesToTheSelection) {
  Site site("127.0.6", [](int, const test::Request&) { return test::Ok("OK"); });
  ASSERT_TRUE(site.ok());
  const CliRun run = RunCommand("set-ip", {"--range", site.Range(), "--static", "10.0.9.255", "--mask", "255.255.0.0",
                                           "--gateway", "10.0.0.1", "--select", "127.0.6.12,127.0.6.11", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "127.0.6.11\tSuccess\n127.0.6.12\tSuccess\n");
  const std::string base = "/cgi-bin/httpapi/system.cgi?svc=ipaddress&action=sets&addressingType=static";
  ASSERT_EQ(site.Commands(0).size(), 1u);
  ASSERT_EQ(site.Commands(1).size(), 1u);
  EXPECT_EQ(site.Commands(0)[0].Path(), base + "&ipAddress=10.0.9.255&subnetMask=255.255.0.0&DefaultGateway=10.0.0.1");
  EXPECT_EQ(site.Commands(1)[0].Path(), base + "&ipAddress=10.0.10.0&subnetMask=255.255.0.0&DefaultGateway=10.0.0.1");
}

TEST(CliCommands, HttpPrintsLogsThenResults) {
  Site site("127.0.7", [](int i, const test::Request&) {
    return i == 11 ? test::Plain("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nFAIL") : test::Ok("v=1\n");
  });
  ASSERT_TRUE(site.ok());
  const CliRun run = RunCommand("http", {"cgi-bin/q?x=1", "--range", site.Range(), "--select", "all", "--yes"});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string sep = "===============================\r\n\r\n";
  EXPECT_EQ(run.out, "127.0.7.11 : Connected\r\nHTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nFAIL" + sep +
                         "127.0.7.12 : Connected\r\nHTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nv=1\r\n" + sep +
                         "127.0.7.11\tFAIL\n127.0.7.12\tHTTP Status OK (200)\n");
  EXPECT_EQ(site.Commands(1)[0].Path(), "/cgi-bin/q?x=1");
}

TEST(CliCommands, FirmwareSendsTheFileToEveryCamera) {
  Site site("127.0.8", [](int, const test::Request&) { return test::Ok("<statusCode>1</statusCode>"); });
  ASSERT_TRUE(site.ok());
  const std::string path = ::testing::TempDir() + "fw-" + std::to_string(::getpid()) + ".bin";
  const std::string image(50000, 'I');
  std::ofstream(path, std::ios::binary) << image;
  const CliRun run = RunCommand("firmware", {path, "--range", site.Range(), "--select", "all", "--yes"});
  std::remove(path.c_str());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "127.0.8.11\tSuccess\n127.0.8.12\tSuccess\n");
  // A GET of the path learns the camera's scheme (these ask for none); the image goes once.
  for (int i : {0, 1}) {
    ASSERT_EQ(site.Commands(i).size(), 2u);
    EXPECT_EQ(site.Commands(i)[0].head.rfind("GET /PSIA/System/updateFirmware ", 0), 0u);
    EXPECT_EQ(site.Commands(i)[0].body, "");
    EXPECT_EQ(site.Commands(i)[1].body, image);
  }
}

TEST(CliCommands, ConfirmationOnATerminal) {
  Site site("127.0.9", [](int, const test::Request&) { return test::Ok("OK"); });
  ASSERT_TRUE(site.ok());
  CliRun run = RunCommand("reset", {"--range", site.Range(), "--select", "127.0.9.12"}, true, "n\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(site.Commands(1).empty());
  run = RunCommand("reset", {"--range", site.Range(), "--select", "127.0.9.12"}, true, "y\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Reset to factory defaults 1 camera? [y/N]"), std::string::npos);
  EXPECT_EQ(run.out, "127.0.9.12\tSuccess\n");
  EXPECT_TRUE(site.Commands(0).empty());
}

struct UsageCase {
  int index;
  const char* name;
  const char* command;
  std::vector<std::string> args;
  const char* message;
};

class CliUsageTest : public ::testing::TestWithParam<UsageCase> {};

// Every one of these stops before any traffic: the range holds a listening camera that
// must see no request at all.
TEST_P(CliUsageTest, RefusesWithStatus2) {
  const UsageCase& c = GetParam();
  // Cases run side by side as separate processes: each has an address of its own.
  const std::string net = "127.0." + std::to_string(20 + c.index) + ".";
  HttpTestServer camera([](const test::Request&) { return test::Ok("OK"); }, (net + "11").c_str(), 80);
  ASSERT_TRUE(camera.ok());
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--range", net + "10-" + net + "12"});
  const CliRun run = RunCommand(c.command, args);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  EXPECT_TRUE(camera.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsageTest,
    ::testing::Values(
        UsageCase{1, "NoSelect", "reboot", {"--yes"}, "needs --select"},
        UsageCase{2, "NoTerminalNoYes", "reboot", {"--select", "all"}, "add --yes"},
        UsageCase{3,
                  "MissingFirmware",
                  "firmware",
                  {"/nonexistent/fw.bin", "--select", "all", "--yes"},
                  "Could not read firmware file"},
        UsageCase{
            4, "EmptyFirmware", "firmware", {"/dev/null", "--select", "all", "--yes"}, "Could not read firmware file"},
        UsageCase{
            5, "DirectoryAsFirmware", "firmware", {"/", "--select", "all", "--yes"}, "Could not read firmware file"},
        UsageCase{6,
                  "StaticWithoutMask",
                  "set-ip",
                  {"--static", "10.0.0.1", "--select", "all", "--yes"},
                  "needs --mask and --gateway"},
        UsageCase{7, "TwoModes", "set-ip", {"--dhcp", "--apipa", "--select", "all", "--yes"}, "choose one"},
        UsageCase{8, "BadAddress", "set-ip", {"--static", "10.0.0", "--select", "all", "--yes"}, "dotted IPv4"},
        UsageCase{9, "HttpWithoutPath", "http", {"--select", "all", "--yes"}, "needs a PATH"}),
    [](const ::testing::TestParamInfo<UsageCase>& p) { return std::string(p.param.name); });

TEST(CliCommands, UnknownAddressInSelection) {
  Site site("127.0.11", [](int, const test::Request&) { return test::Ok("OK"); });
  ASSERT_TRUE(site.ok());
  const CliRun run = RunCommand("reset", {"--range", site.Range(), "--select", "127.0.11.11,127.0.11.13", "--yes"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("no camera matches --select item 127.0.11.13"), std::string::npos);
  EXPECT_TRUE(site.Commands(0).empty());
}

TEST(CliCommands, ResultTexts) {
  EXPECT_EQ(ResultText(CommandResult::kSuccess), "Success");
  EXPECT_EQ(ResultText(CommandResult::kFail), "Fail");
  EXPECT_EQ(ResultText(CommandResult::kNotAvailable), "Not Available");
  EXPECT_EQ(ResultText(CommandResult::kHttpFail), "FAIL");
  EXPECT_EQ(ResultText(CommandResult::kHttpOk), "HTTP Status OK (200)");
  EXPECT_EQ(ResultText(CommandResult::kUnauthorized), "Unauthorized");
  EXPECT_FALSE(CommandSucceeded(CommandResult::kUnauthorized));
  EXPECT_FALSE(CommandSucceeded(CommandResult::kHttpFail));
  EXPECT_TRUE(CommandSucceeded(CommandResult::kSuccess));
  EXPECT_TRUE(CommandSucceeded(CommandResult::kHttpOk));
}

}  // namespace
}  // namespace orv::cli
