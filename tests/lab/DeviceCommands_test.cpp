// Device commands against simulated cameras found by a quick discovery, and the
// command-line tool's device commands as a separate process.
#include "ops/DeviceCommands.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "CommandResults.h"
#include "LabBatch.h"
#include "LabCameras.h"
#include "NetLab.h"
#include "TestReceiver.h"
#include "base/Ipv4.h"
#include "base/WorkerPool.h"
#include "discovery/DiscoveryEngine.h"
#include "model/DeviceCredentials.h"
#include "ops/CameraSession.h"
#include "ops/DeviceQueries.h"

namespace orv::lab {
namespace {

struct Mode {
  const char* extra;
  bool answers;  // answers a command whole within its 30 s limit
};

const Mode kModes[] = {
    {"", true},
    {"http=split http_delay=400", true},
    {"http=nolength", true},
    {"http=chunked", true},
    {"http=slow http_delay=1500", true},
    {"http=cut", false},
    {"http=refuse", false},
    {"status=404", false},
    {"user=other password=notours", false},
    {"http=fail", false},  // every body FAIL
};
constexpr size_t kFailMode = 9;
constexpr size_t kRefusingMode = 8;  // answers 401: the password is not ours

using Results = CommandResults;

class CommandLab : public ::testing::Test {
 protected:
  // Each test its own: cameras, credentials, authentication table.
  CameraSession session_;

  void SetUp() override {
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    session_.Credentials().SetDefault({"camadm", "orv4pw"});
    cameras_ = MakeCameras(8, static_cast<int>(std::size(kModes)), 20);
    for (size_t i = 0; i < cameras_.size(); ++i) cameras_[i].extra = kModes[i].extra;
    std::string error;
    net_ = StartCameras(lab_, 8, cameras_, &error);
    ASSERT_NE(net_, nullptr) << error;
    DiscoveryEngine& engine = session_.Engine();
    ASSERT_TRUE(engine.StartDiscovery(0, 0, 0, 0, 1, &receiver_));
    ASSERT_TRUE(WaitDiscoveryDone(engine, 10000));
    engine.StopDiscovery();
    ASSERT_EQ(receiver_.Records().size(), cameras_.size());
  }

  CameraRecord* Record(size_t i) { return const_cast<CameraRecord*>(FindByIp(receiver_.Records(), cameras_[i].ip)); }

  // One job of `kind` per camera, in address order, as a batch of the app does.
  std::map<std::string, CommandResult> RunBatch(CommandKind kind, Results& results, const void* data = nullptr,
                                                int32_t length = 0) {
    std::vector<CameraRecord*> cameras;
    for (size_t i = 0; i < cameras_.size(); ++i) cameras.push_back(Record(i));
    return RunLabBatch(session_, cameras, kind, results, data, length);
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
  TestReceiver receiver_;
};

struct KindCase {
  CommandKind kind;
  const char* method;
  const char* target;
};

class CommandKindLab : public CommandLab, public ::testing::WithParamInterface<KindCase> {};

TEST_P(CommandKindLab, ResultsFollowTheCamerasAnswers) {
  const KindCase& k = GetParam();
  std::string image;
  if (k.kind == CommandKind::FirmwareUpdate) {
    image.resize(3 * 1024 * 1024 + 17);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 131) >> 3);
  }
  const std::string command = "cgi-bin/httpapi/system.cgi?svc=deviceInfo&action=gets";
  Results results;
  const auto got = RunBatch(k.kind, results, k.kind == CommandKind::HttpCommand ? command.c_str() : image.data(),
                            static_cast<int32_t>(image.size()));
  for (size_t i = 0; i < cameras_.size(); ++i) {
    CommandResult expected = kModes[i].answers ? CommandResult::kSuccess : CommandResult::kFail;
    if (k.kind == CommandKind::HttpCommand)
      expected = kModes[i].answers ? CommandResult::kHttpOk
                 : i == kFailMode  ? CommandResult::kHttpFail
                                   : CommandResult::kNotAvailable;
    if (i == kRefusingMode) expected = CommandResult::kUnauthorized;
    EXPECT_EQ(got.at(cameras_[i].ip), expected) << kModes[i].extra;
  }
  // What reached the cameras: the right request, with our account, and the whole image.
  const auto lines = LogLines(net_->log_path, "http ");
  std::set<std::string> seen;  // the cameras the command reached
  for (const std::string& line : lines) {
    if (LogField(line, "target") != k.target) continue;
    if (k.kind == CommandKind::FirmwareUpdate && LogField(line, "method") == "GET") {
      EXPECT_EQ(LogField(line, "body"), "0");  // the scheme is learnt before the image goes
      continue;
    }
    seen.insert(LogField(line, "camera"));
    EXPECT_EQ(LogField(line, "method"), k.method);
    if (LogField(line, "auth") != "ok") continue;
    EXPECT_EQ(LogField(line, "body"), std::to_string(image.size()));
    if (!image.empty()) {
      EXPECT_EQ(LogField(line, "fnv"), Fnv1a64Hex(image));
    }
  }
  // All but the camera that refuses connections; no image for the one that refuses us.
  EXPECT_EQ(seen.size(), cameras_.size() - (k.kind == CommandKind::FirmwareUpdate ? 2 : 1));
  if (k.kind == CommandKind::HttpCommand) {
    const auto logs = results.Logs();
    const std::string& first = logs.at(cameras_[0].ip);
    EXPECT_EQ(first.rfind(cameras_[0].ip + " : Connected\r\nHTTP/1.1 200 ", 0), 0u) << first;
    EXPECT_NE(first.find("\r\n\r\ndeviceName=" + cameras_[0].name + "\r\n"), std::string::npos) << first;
    EXPECT_EQ(logs.at(cameras_[6].ip),
              cameras_[6].ip + " : Not Available (connection refused)\r\n===============================\r\n\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CommandKindLab,
                         ::testing::Values(KindCase{CommandKind::FirmwareUpdate, "PUT", "/PSIA/System/updateFirmware"},
                                           KindCase{CommandKind::Reboot, "PUT", "/PSIA/System/reboot"},
                                           KindCase{CommandKind::FactoryReset, "GET",
                                                    "/cgi-bin/httpapi/system.cgi?svc=factoryReset&action=exec"},
                                           KindCase{CommandKind::HttpCommand, "GET",
                                                    "/cgi-bin/httpapi/system.cgi?svc=deviceInfo&action=gets"}),
                         [](const ::testing::TestParamInfo<KindCase>& p) {
                           return std::to_string(static_cast<int>(p.param.kind));
                         });

TEST_F(CommandLab, SetIpByDatagramMovesTheCameraAndTheRecord) {
  CameraRecord* camera = Record(0);
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(camera->origin, Origin::kBroadcast);
  Results results;
  auto job = new CommandJob;
  job->credentials = session_.Credentials().Default();
  job->auth_cache = &session_.Auth();
  job->receiver = &results;
  job->kind = CommandKind::SetIp;
  job->camera = *camera;
  job->addressing = Addressing::Static;
  job->new_address = ParseDottedNet(SubnetAddress(8, 200));
  job->new_mask = ParseDottedNet("255.255.255.0");
  job->new_gateway = ParseDottedNet(SubnetAddress(8, 1));
  RunCommandJob(job);
  EXPECT_EQ(results.Wait(1).at(SubnetAddress(8, 200)), CommandResult::kSuccess);
  // The job wrote no record: the move comes back to be applied where the records are read.
  EXPECT_EQ(camera->ip_address, cameras_[0].ip);
  const auto moves = results.Moves();
  ASSERT_EQ(moves.size(), 1u);
  ApplyAddressChange(*camera, moves[0].second);
  EXPECT_EQ(camera->ip_address, SubnetAddress(8, 200));
  EXPECT_EQ(camera->ip_mode, "static");
  // and what it was given besides (the pane shows them at once).
  EXPECT_EQ(camera->subnet_mask, ParseDottedNet("255.255.255.0"));
  EXPECT_EQ(camera->gateway, ParseDottedNet(SubnetAddress(8, 1)));
  // The camera's web server followed it: a command at the new address succeeds.
  auto reboot = new CommandJob;
  reboot->credentials = session_.Credentials().Default();
  reboot->auth_cache = &session_.Auth();
  reboot->receiver = &results;
  reboot->kind = CommandKind::Reboot;
  reboot->camera = *camera;
  Results second;
  reboot->receiver = &second;
  RunCommandJob(reboot);
  EXPECT_EQ(second.Wait(1).at(SubnetAddress(8, 200)), CommandResult::kSuccess);
}

TEST_F(CommandLab, CliRebootsTheSelectionAndReportsEachCamera) {
  const std::string first = cameras_[0].ip, refused = cameras_[6].ip;
  std::string out;
  const int status = RunProgram({ORVANDEL_CLI_PATH, "reboot", "--select", first + "," + refused, "--yes"}, &out);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, first + "\tSuccess\n" + refused + "\tFail\n");
  // Unicast discovery over the cameras' addresses, then the free command on all of them.
  const std::string range = SubnetAddress(8, 20) + "-" + SubnetAddress(8, 23);
  ASSERT_EQ(
      RunProgram({ORVANDEL_CLI_PATH, "http", "/PSIA/System/deviceInfo", "--range", range, "--select", "all", "--yes"},
                 &out),
      0)
      << out;
  // Cameras 0 to 3 answer fully; of them only those on port 80 are found by unicast.
  std::string lines;
  for (int i = 0; i < 4; ++i)
    if (cameras_[i].port == 80 || cameras_[i].port == 0) lines += cameras_[i].ip + "\tHTTP Status OK (200)\n";
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(out.find("<firmwareVersion>" + cameras_[0].firmware + "</firmwareVersion>"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - lines.size()), lines);
}

// A range scan over a port list lists a camera with the port it answered on, and every
// later request goes there.
TEST_F(CommandLab, CliRangeWithPortListFindsEachCameraOnItsPortAndKeepsIt) {
  ASSERT_EQ(cameras_[1].port, 8080);
  const std::string range = SubnetAddress(8, 20) + "-" + SubnetAddress(8, 23) + ":80,8080";
  std::string out;
  ASSERT_EQ(RunProgram({ORVANDEL_CLI_PATH, "discover", "--range", range, "--tsv"}, &out), 0) << out;
  for (int i = 0; i < 4; ++i) {
    const size_t row = out.find(cameras_[i].ip + "\t");
    ASSERT_NE(row, std::string::npos) << out;
    const std::string line = out.substr(row, out.find('\n', row) - row);
    EXPECT_NE(line.find(i == 1 ? "\t8080\t" : "\t-\t"), std::string::npos) << line;
  }
  const size_t before = LogLines(net_->log_path, "http ").size();
  ASSERT_EQ(RunProgram({ORVANDEL_CLI_PATH, "http", "/PSIA/System/deviceInfo", "--range", range, "--select",
                        cameras_[1].ip, "--yes"},
                       &out),
            0)
      << out;
  EXPECT_NE(out.find(cameras_[1].ip + "\tHTTP Status OK (200)"), std::string::npos) << out;
  // The command's request reached the camera on 8080.
  const auto lines = LogLines(net_->log_path, "http ");
  ASSERT_GT(lines.size(), before);
  EXPECT_EQ(LogField(lines.back(), "camera"), cameras_[1].ip + ":8080");
  EXPECT_NE(LogField(lines.back(), "target").find("/PSIA/System/deviceInfo"), std::string::npos);

  // A bad port list is refused before anything is sent.
  EXPECT_EQ(RunProgram({ORVANDEL_CLI_PATH, "discover", "--range",
                        SubnetAddress(8, 20) + "-" + SubnetAddress(8, 23) + ":80,99999"}),
            2);
}

TEST_F(CommandLab, CliWithTheWrongPasswordFails) {
  ::setenv("ORVANDEL_PASSWORD", "wrong", 1);
  std::string out;
  EXPECT_EQ(RunProgram({ORVANDEL_CLI_PATH, "reset", "--select", cameras_[0].ip, "--yes"}, &out), 1);
  EXPECT_EQ(out, cameras_[0].ip + "\tUnauthorized\n");
  // Asked first, then answered with the wrong password once.
  const auto lines = LogLines(net_->log_path, "http ");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(LogField(lines[0], "scheme"), "none");
  EXPECT_EQ(LogField(lines[1], "auth"), "bad");
}

}  // namespace
}  // namespace orv::lab
