// ONVIF discovery against simulated cameras and a WS-Discovery peer we did not write
// (Debian's wsdd, a responder for computers): one quick discovery lists cameras of either
// protocol, a camera that speaks both once, and never the computer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "LabCameras.h"
#include "NetLab.h"
#include "TestReceiver.h"
#include "base/Ipv4.h"
#include "discovery/DiscoveryEngine.h"
#include "model/DeviceCredentials.h"
#include "net/UdpSocket.h"
#include "net/auth/HttpAuth.h"
#include "ops/CameraSession.h"
#include "ops/DeviceCommands.h"
#include "ops/DeviceQueries.h"
#include "protocols/onvif/OnvifDevice.h"
#include "protocols/onvif/OnvifXml.h"
#include "protocols/onvif/Soap.h"

namespace orv::lab {
namespace {

class OnvifLab : public ::testing::Test {
 protected:
  // Each test its own: cameras, credentials, authentication table.
  CameraSession session_;

  void SetUp() override {
    session_.Credentials().SetDefault({"onvadm", "s3cret&<pw>"});
    cameras_ = MakeCameras(9, 5);
    cameras_[1].extra = "onvif=only";
    cameras_[2].extra = "onvif=on";
    cameras_[3].extra = "onvif=on user=other password=notours";  // refuses our token
    cameras_[4].extra = "onvif=only";
    std::string error;
    net_ = StartCameras(lab_, 9, cameras_, &error, {"--user", "onvadm", "--password", "s3cret&<pw>"});
    ASSERT_NE(net_, nullptr) << error;
  }

  // One quick discovery with `protocols`: the records, and the engine's figures in `stats`.
  std::vector<const CameraRecord*> Discover(TestReceiver& receiver, uint32_t protocols, DiscoveryStats* stats) {
    DiscoveryEngine& engine = session_.Engine();
    engine.SetProtocols(protocols);
    EXPECT_TRUE(engine.StartDiscovery(0, 0, 0, 0, 1, &receiver));
    EXPECT_TRUE(WaitDiscoveryDone(engine, 30000));
    engine.StopDiscovery();
    if (stats) *stats = engine.Stats();
    return receiver.Records();
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
};

TEST_F(OnvifLab, OneDiscoveryListsEachCameraOnceWithHowItWasFound) {
  TestReceiver receiver;
  DiscoveryStats stats;
  const auto records = Discover(receiver, kProtocolAll, &stats);
  ASSERT_EQ(records.size(), cameras_.size());
  const uint32_t expected_by[] = {kFoundByBroadcast, kFoundByOnvif, kFoundByBroadcast | kFoundByOnvif,
                                  kFoundByBroadcast | kFoundByOnvif, kFoundByOnvif};
  for (size_t i = 0; i < cameras_.size(); ++i) {
    const LabCamera& c = cameras_[i];
    const CameraRecord* r = FindByIp(records, c.ip);
    ASSERT_NE(r, nullptr) << c.ip;
    EXPECT_EQ(r->found_by, expected_by[i]) << c.ip;
    EXPECT_EQ(r->local_address, net_->pc_address.c_str());
    if (i != 1 && i != 4) continue;
    // ONVIF-only: the scopes and the device service (with our token) filled the record.
    EXPECT_EQ(r->origin, Origin::kOnvif);
    EXPECT_EQ(r->name, c.name.c_str());
    EXPECT_EQ(r->model, c.model.c_str());
    EXPECT_EQ(r->serial_number, c.serial.c_str());
    EXPECT_EQ(r->firmware_version, c.firmware.c_str());
    EXPECT_EQ(r->mac_text, c.MacText().c_str());
    EXPECT_EQ(r->ip_mode, c.flags & 2 && !(c.flags & 1) ? "dhcp" : "static");
    EXPECT_EQ(r->location, "lab");
    const std::string port = c.port == 80 || c.port == 0 ? "" : ":" + std::to_string(c.port);
    EXPECT_EQ(std::string(r->device_service), "http://" + c.ip + port + "/onvif/device_service");
  }
  EXPECT_EQ(stats.requests_sent, 1u);
  EXPECT_EQ(stats.probes_sent, 1u);
  // The cameras saw our token and took it; the one with other credentials refused it.
  size_t ok = 0, refused = 0;
  for (const std::string& line : LogLines(net_->log_path, "onvif ")) {
    ok += LogField(line, "auth") == "ok";
    refused += LogField(line, "auth") == "bad";
  }
  EXPECT_EQ(ok, 3u * 2);  // GetDeviceInformation and GetNetworkInterfaces of three cameras
  EXPECT_EQ(refused, 1u);
  ASSERT_EQ(LogLines(net_->log_path, "ws-probe ").size(), 1u);
}

TEST_F(OnvifLab, ProtocolChoiceSendsOnlyWhatIsChosen) {
  for (uint32_t protocols : {kProtocolBroadcast, kProtocolOnvif}) {
    TestReceiver receiver;
    DiscoveryStats stats;
    const auto records = Discover(receiver, protocols, &stats);
    EXPECT_EQ(records.size(), protocols == kProtocolBroadcast ? 3u : 4u);
    for (const CameraRecord* r : records)
      EXPECT_EQ(r->found_by, protocols == kProtocolBroadcast ? kFoundByBroadcast : kFoundByOnvif);
    EXPECT_EQ(stats.probes_sent, protocols == kProtocolOnvif ? 1u : 0u);
    EXPECT_EQ(stats.requests_sent, protocols == kProtocolBroadcast ? 1u : 0u);
  }
}

class OnvifResults : public CommandReceiver {
 public:
  void CommandStarted(const CameraRecord&) override {}
  void AddressChanged(const CameraRecord&, AddressChange change) override {
    std::lock_guard<std::mutex> lock(lock_);
    moves_.push_back(change);
  }
  std::vector<AddressChange> Moves() {
    std::lock_guard<std::mutex> lock(lock_);
    return moves_;
  }
  void CommandFinished(const CameraRecord&, CommandResult result) override {
    std::lock_guard<std::mutex> lock(lock_);
    results_.push_back(result);
    cv_.notify_all();
  }
  // The last result; none within 30 s reads as "none".
  std::string Wait() {
    std::unique_lock<std::mutex> lock(lock_);
    cv_.wait_for(lock, std::chrono::seconds(30), [&] { return !results_.empty(); });
    const std::string r = results_.empty() ? "none" : ResultText(results_.back());
    results_.clear();
    return r;
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  std::vector<CommandResult> results_;
  std::vector<AddressChange> moves_;
};

// The commands on a camera found by ONVIF alone go to its device service.
TEST_F(OnvifLab, CommandsOnAnOnvifCamera) {
  TestReceiver receiver;
  const auto records = Discover(receiver, kProtocolOnvif, nullptr);
  CameraRecord* camera = const_cast<CameraRecord*>(FindByIp(records, cameras_[1].ip));
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(camera->origin, Origin::kOnvif);
  OnvifResults results;
  auto run = [&](CommandKind kind, Addressing addressing, const std::string& image) {
    auto job = std::make_unique<CommandJob>();
    job->credentials = session_.Credentials().For(*camera);
    job->auth_cache = &session_.Auth();
    job->receiver = &results;
    job->kind = kind;
    job->camera = *camera;
    job->addressing = addressing;
    job->new_address = ParseDottedNet("10.61.9.99");
    job->new_mask = ParseDottedNet("255.255.255.0");
    job->new_gateway = ParseDottedNet("10.61.9.254");
    job->data = image.data();
    job->data_length = static_cast<int32_t>(image.size());
    RunCommandJob(job.release());
    return results.Wait();
  };
  auto last_action = [&] {
    const auto lines = LogLines(net_->log_path, "onvif ");
    return lines.empty() ? std::string() : LogField(lines.back(), "action") + " " + LogField(lines.back(), "status");
  };
  EXPECT_EQ(run(CommandKind::Reboot, Addressing::Static, ""), "Success");
  EXPECT_EQ(last_action(), "tds:SystemReboot 200");
  EXPECT_EQ(run(CommandKind::FactoryReset, Addressing::Static, ""), "Success");
  EXPECT_EQ(last_action(), "tds:SetSystemFactoryDefault 200");
  const std::string image(70000, 'F');
  EXPECT_EQ(run(CommandKind::FirmwareUpdate, Addressing::Static, image), "Success");
  const auto uploads = LogLines(net_->log_path, "http ");
  ASSERT_FALSE(uploads.empty());
  EXPECT_EQ(LogField(uploads.back(), "target"), "/onvif/firmware");
  EXPECT_EQ(LogField(uploads.back(), "fnv"), Fnv1a64Hex(image));
  EXPECT_EQ(run(CommandKind::SetIp, Addressing::Static, ""), "Success");
  EXPECT_EQ(last_action(), "tds:SetNetworkDefaultGateway 200");
  // The move comes back to the caller, who writes its record; the device service follows.
  const auto moves = results.Moves();
  ASSERT_EQ(moves.size(), 1u);
  ApplyAddressChange(*camera, moves[0]);
  EXPECT_EQ(camera->ip_address, "10.61.9.99");
  EXPECT_EQ(camera->device_service, "http://10.61.9.99:8080/onvif/device_service");  // its port kept
  // A later discovery finds it at its new address, with its new gateway's subnet.
  TestReceiver again;
  const auto moved = Discover(again, kProtocolOnvif, nullptr);
  EXPECT_NE(FindByIp(moved, "10.61.9.99"), nullptr);
  EXPECT_EQ(FindByIp(moved, cameras_[1].ip), nullptr);
  // With the wrong credentials the device refuses: "Fail".
  session_.Credentials().SetDefault({"onvadm", "wrong"});
  EXPECT_EQ(run(CommandKind::Reboot, Addressing::Static, ""), "Fail");
  EXPECT_EQ(last_action(), "tds:SystemReboot 400");
}

// The command-line tool: --protocol chooses, the table ends with how each camera was found
// and JSON says it as a list; the TSV keeps the list's ten columns, then how each camera was
// found and the check, as the app's text export.
TEST_F(OnvifLab, CliShowsHowEachCameraWasFound) {
  ::setenv("ORVANDEL_USER", "onvadm", 1);
  ::setenv("ORVANDEL_PASSWORD", "s3cret&<pw>", 1);
  std::string out;
  ASSERT_EQ(RunProgram({ORVANDEL_CLI_PATH, "discover", "--json"}, &out), 0) << out;
  for (const char* expected :
       {"\"found_by\": [\"broadcast\"]", "\"found_by\": [\"onvif\"]", "\"found_by\": [\"broadcast\", \"onvif\"]"})
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  out.clear();
  ASSERT_EQ(RunProgram({ORVANDEL_CLI_PATH, "discover"}, &out), 0) << out;
  const std::string header = out.substr(0, out.find('\n'));
  EXPECT_EQ(header.substr(header.find("Cmd Result")), "Cmd Result  Found By         Clock") << out;
  const size_t row = out.find(cameras_[2].ip + " ");
  ASSERT_NE(row, std::string::npos) << out;
  const std::string line = out.substr(row, out.find('\n', row) - row);
  // Found By, then the Clock column, empty: a quick discovery reads no vendor clock.
  EXPECT_EQ(line.substr(line.size() - 15), "broadcast,onvif") << line;
  out.clear();
  ASSERT_EQ(RunProgram({ORVANDEL_CLI_PATH, "discover", "--tsv", "--protocol", "onvif"}, &out), 0) << out;
  EXPECT_EQ(out.substr(0, out.find('\n')),
            "IP\tName\tModel\tIP Mode\tHttp Port\tMAC Address\tSerial No\t"
            "Firmware Ver\tFirmware UpdateTime\tCmd Result\tFound By\tCheck\tClock\r");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 4 + 1);  // header, four ONVIF cameras, blank
  EXPECT_NE(out.find("\tonvif\t\tin sync\r\n"), std::string::npos) << out;
  EXPECT_EQ(RunProgram({ORVANDEL_CLI_PATH, "discover", "--protocol", "psia"}), 2);
}

// Cameras whose clocks run two hours ahead and behind, and refuse a UsernameToken more than
// 5 s from their own time: the CLI reads each one's clock first, so the queries that need the
// account (model, serial, firmware) and a reboot succeed, and JSON tells the offset.
TEST(OnvifClock, CamerasWithWrongClocksTakeOurTokens) {
  auto cameras = MakeCameras(13, 2);
  cameras[0].extra = "onvif=only onvif_clock=7200";
  cameras[1].extra = "onvif=only onvif_clock=-7200";
  NetLab lab;
  std::string error;
  NetLab::Network* net = StartCameras(lab, 13, cameras, &error, {"--user", "onvadm", "--password", "clockpw"});
  ASSERT_NE(net, nullptr) << error;
  ::setenv("ORVANDEL_USER", "onvadm", 1);
  ::setenv("ORVANDEL_PASSWORD", "clockpw", 1);
  std::string out;
  ASSERT_EQ(RunProgram({ORVANDEL_CLI_PATH, "discover", "--full", "--json", "--protocol", "onvif"}, &out), 0) << out;
  for (size_t i = 0; i < cameras.size(); ++i) {
    const size_t at = out.find("\"ip_address\": \"" + cameras[i].ip + "\"");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string entry = out.substr(at, out.find('}', at) - at);
    EXPECT_NE(entry.find("\"serial_number\": \"" + cameras[i].serial + "\""), std::string::npos) << entry;
    EXPECT_NE(entry.find("\"firmware_version\": \"" + cameras[i].firmware + "\""), std::string::npos) << entry;
    const size_t offset = entry.find("\"clock_offset_s\": ");
    ASSERT_NE(offset, std::string::npos) << entry;
    const long long seconds = std::atoll(entry.c_str() + offset + 18);
    const long long expected = i == 0 ? 7200 : -7200;
    EXPECT_LE(std::llabs(seconds - expected), 2) << entry;
  }
  out.clear();
  EXPECT_EQ(RunProgram({ORVANDEL_CLI_PATH, "reboot", "--protocol", "onvif", "--select", cameras[0].ip, "--yes"}, &out),
            0)
      << out;
  EXPECT_EQ(out, cameras[0].ip + "\tSuccess\n");
  const auto lines = LogLines(net->log_path, "onvif ");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(LogField(lines.back(), "action") + " " + LogField(lines.back(), "status"), "tds:SystemReboot 200");
  for (const std::string& line : lines) EXPECT_NE(LogField(line, "auth"), "clock") << line;
}

// A camera of its own account, found by WS-Discovery alone (no MAC in a ProbeMatch): the
// clock question needs no account, and after it the link tells the camera's MAC, so the
// first request that carries an account carries the camera's own (kept by MAC), never the
// default one first.
TEST(OnvifIdentity, OwnAccountFromTheFirstRequestThatCarriesOne) {
  auto cameras = MakeCameras(14, 2);
  cameras[0].extra = "onvif=only user=gatekeeper password=own-gate-pw";
  cameras[1].extra = "onvif=only";
  NetLab lab;
  std::string error;
  NetLab::Network* net = StartCameras(lab, 14, cameras, &error, {"--user", "onvadm", "--password", "site-pw"});
  ASSERT_NE(net, nullptr) << error;
  const std::string netrc = lab.TempPath("netrc");
  {
    std::ofstream out(netrc);
    out << "machine " << cameras[0].MacText() << " login gatekeeper password own-gate-pw\n"
        << "default login onvadm password site-pw\n";
  }
  ASSERT_EQ(::chmod(netrc.c_str(), 0600), 0);
  std::string out;
  ASSERT_EQ(
      RunProgram({ORVANDEL_CLI_PATH, "discover", "--full", "--json", "--protocol", "onvif", "--netrc-file", netrc},
                 &out),
      0)
      << out;
  for (const LabCamera& c : cameras) {
    EXPECT_NE(out.find("\"serial_number\": \"" + c.serial + "\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"mac_text\": \"" + c.MacText() + "\""), std::string::npos) << out;
  }
  EXPECT_EQ(out.find("mac_check"), std::string::npos) << out;
  // No token was refused: each camera got the right account at once.
  const auto lines = LogLines(net->log_path, "onvif ");
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) EXPECT_NE(LogField(line, "auth"), "bad") << line;
}

// wsdd answers probes for computers (wsdp:Device). Its real answer is a ProbeMatches message
// our parser reads as one without a camera, and a discovery with it on the link lists only
// the cameras.
TEST_F(OnvifLab, ComputerAnsweringWsDiscoveryIsNeverListed) {
  ASSERT_TRUE(lab_.StartInCameraNamespace(*net_, {"wsdd", "-4", "-t", "-i", net_->cam_address, "-n", "LABPC"}));
  // Ask wsdd directly, as a computer browser would, until it is up.
  UdpSocket socket;
  ASSERT_TRUE(socket.Open());
  ASSERT_TRUE(socket.SetMulticastInterface(ParseDottedNet(net_->pc_address)));
  const std::string id = "uuid:5b1b2a4e-0000-4000-8000-00000000abcd";
  const std::string probe =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
      "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
      "xmlns:wsd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
      "xmlns:wsdp=\"http://schemas.xmlsoap.org/ws/2006/02/devprof\"><soap:Header>"
      "<wsa:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>"
      "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</wsa:Action>"
      "<wsa:MessageID>" +
      id +
      "</wsa:MessageID></soap:Header><soap:Body><wsd:Probe><wsd:Types>wsdp:Device"
      "</wsd:Types></wsd:Probe></soap:Body></soap:Envelope>";
  DatagramBatch batch(8, 65536);
  std::string answer;
  for (int attempt = 0; attempt < 40 && answer.empty(); ++attempt) {
    socket.SendFrom(ParseDottedNet(net_->pc_address), ParseDottedNet("239.255.255.250"), 3702, probe.data(),
                    probe.size());
    if (socket.WaitReadable(250, -1) != UdpSocket::Wait::kReadable) continue;
    if (socket.ReceiveBatch(batch) > 0)
      for (size_t i = 0; i < batch.Count(); ++i) {
        const auto d = batch.At(i);
        const std::string text(reinterpret_cast<const char*>(d.bytes.data()), d.bytes.size());
        if (text.find("ProbeMatches") != std::string::npos) answer = text;
      }
  }
  ASSERT_FALSE(answer.empty()) << "wsdd did not answer";
  const auto matches = onvif::ParseProbeMatches(answer, id);
  ASSERT_TRUE(matches.has_value()) << answer;
  EXPECT_TRUE(matches->empty()) << answer;

  TestReceiver receiver;
  const auto records = Discover(receiver, kProtocolAll, nullptr);
  EXPECT_EQ(records.size(), cameras_.size());
  EXPECT_EQ(FindByIp(records, net_->cam_address), nullptr);
}

// Devices whose device service also demands HTTP authentication on the transport. The first
// request of each goes without (its UsernameToken is in the body); a Digest challenge is
// answered with the strongest algorithm and remembered, so later requests and the firmware
// image go with Digest directly; a Basic-only device gets Basic once it asks, when the user
// allowed Basic over plain HTTP for it, and nothing otherwise; a wrong password is refused
// after one answer, never in a loop.
TEST(OnvifTransportAuth, AnsweredAsEachDeviceAsks) {
  struct Device {
    const char* extra;
    const char* first_answer;  // the scheme of the request after the challenge
    bool accepted;
    onvif::CallResult refused_as = onvif::CallResult::kUnauthorized;
  };
  const Device devices[] = {
      {"auth=digest algorithm=MD5", "Digest", true},
      {"auth=digest algorithm=MD5,SHA-256 nonce-uses=2", "Digest", true},  // stale nonces on the way
      {"auth=basic", "Basic", true},                                       // allowed by the user
      {"auth=digest algorithm=MD5 user=onvadm password=theirs", "Digest", false},
      {"auth=basic", "none", false, onvif::CallResult::kBasicRefused},  // not allowed: never gets the password
  };
  constexpr size_t kAllowedBasic = 2;
  CameraSession session;
  session.Credentials().SetDefault({"onvadm", "s3cret&<pw>"});
  auto cameras = MakeCameras(10, static_cast<int>(std::size(devices)));
  for (size_t i = 0; i < cameras.size(); ++i) {
    cameras[i].port = 8080;
    cameras[i].extra = std::string("onvif=only onvif_http=auth ") + devices[i].extra;
  }
  NetLab lab;
  std::string error;
  NetLab::Network* net = StartCameras(lab, 10, cameras, &error, {"--user", "onvadm", "--password", "s3cret&<pw>"});
  ASSERT_NE(net, nullptr) << error;
  session.Credentials().AllowPlainBasic(cameras[kAllowedBasic].ip, true);
  // The requests to camera i, but for the questions of its time (asked bare, answered to
  // anyone, one before each call).
  const std::string clock_question = Fnv1a64Hex(onvif::BuildGetSystemDateAndTime());
  auto requests = [&](size_t i) {
    std::vector<std::string> out;
    for (const std::string& line : LogLines(net->log_path, "http "))
      if (LogField(line, "camera").rfind(cameras[i].ip + ":", 0) == 0) {
        if (LogField(line, "fnv") == clock_question) {
          EXPECT_EQ(LogField(line, "scheme"), "none") << line;
          continue;
        }
        out.push_back(line);
      }
    return out;
  };
  const std::string image(70000, 'F');
  for (size_t i = 0; i < cameras.size(); ++i) {
    SCOPED_TRACE(devices[i].extra);
    CameraRecord camera;
    camera.origin = Origin::kOnvif;
    CopyText(camera.ip_address, cameras[i].ip);
    CopyText(camera.device_service,
             "http://" + cameras[i].ip + ":" + std::to_string(cameras[i].port) + "/onvif/device_service");
    const onvif::CallResult queried =
        onvif::QueryDevice(camera, nullptr, session.Credentials().For(camera), &session.Auth());
    EXPECT_EQ(queried, devices[i].accepted ? onvif::CallResult::kOk : devices[i].refused_as);
    EXPECT_EQ(std::string(camera.model).empty(), !devices[i].accepted);
    EXPECT_EQ(onvif::SystemReboot(MakeTarget(camera, session.Credentials().For(camera), &session.Auth(), nullptr)),
              devices[i].accepted);
    const auto before_upload = requests(i).size();
    EXPECT_EQ(onvif::UpgradeFirmware(MakeTarget(camera, session.Credentials().For(camera), &session.Auth(), nullptr),
                                     image.data(), image.size(), 10000),
              devices[i].accepted);
    const auto lines = requests(i);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(LogField(lines[0], "scheme"), "none");
    EXPECT_EQ(LogField(lines[1], "scheme"), devices[i].first_answer);
    // After the first challenge every request answers it: no request goes out bare again,
    // and a Digest device never gets Basic.
    for (size_t k = 1; k < lines.size(); ++k) {
      EXPECT_EQ(LogField(lines[k], "scheme"), devices[i].first_answer) << lines[k];
      if (devices[i].accepted && devices[i].first_answer == std::string("Digest")) {
        EXPECT_NE(LogField(lines[k], "auth"), "bad") << lines[k];
      }
    }
    size_t images = 0, taken = 0;
    for (size_t k = before_upload; k < lines.size(); ++k)
      if (LogField(lines[k], "target") == "/onvif/firmware") {
        ++images;
        if (LogField(lines[k], "auth") == "ok") ++taken;
        EXPECT_EQ(LogField(lines[k], "fnv"), Fnv1a64Hex(image));
      }
    // The image is taken once by a device that accepts us (a second copy only when its
    // nonce went stale just then) and never goes to one that refuses us.
    EXPECT_EQ(taken, devices[i].accepted ? 1u : 0u);
    EXPECT_LE(images, devices[i].accepted ? 2u : 0u);
    // The refusing device: each of the three calls sent at most one answer to its challenge.
    if (!devices[i].accepted) {
      EXPECT_LE(lines.size(), 6u);
    }
  }
}

}  // namespace
}  // namespace orv::lab
