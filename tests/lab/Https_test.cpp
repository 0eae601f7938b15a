// HTTPS cameras through orvandel-cli as a user runs it: keys pinned on first use by MAC, a
// changed key refused before any request byte (and accepted again with forget-certificate),
// a camera that stalls its handshake bounded by the query's limit, an ONVIF device service
// at an https address, and --https trying 443 before the camera's HTTP port.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "LabCameras.h"
#include "NetLab.h"

namespace orv::lab {
namespace {

constexpr int kNetwork = 15;

// Lines of `text` that contain `needle`.
size_t CountLines(const std::vector<std::string>& lines, const std::string& needle) {
  size_t n = 0;
  for (const std::string& line : lines) n += line.find(needle) != std::string::npos;
  return n;
}

class HttpsLab : public ::testing::Test {
 protected:
  void Start(const std::string& extra) {
    // The test process's CLI runs share one state folder: each test begins without pins.
    std::remove((std::string(TestStateDirectory()) + "/known_cameras").c_str());
    cameras_ = MakeCameras(kNetwork, 1);
    cameras_[0].extra = extra;
    std::string error;
    net_ = StartCameras(lab_, kNetwork, cameras_, &error);
    ASSERT_NE(net_, nullptr) << error;
  }
  // The key the simulator says it serves at `where` (its "tls camera=ADDR:PORT key=..." line).
  std::string ServedKey(const std::string& where) const {
    std::string key;
    for (const std::string& line : LogLines(net_->log_path, "tls camera=" + where + " ")) key = LogField(line, "key");
    return key;
  }
  std::string Ip() const { return cameras_[0].ip; }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
};

TEST_F(HttpsLab, FirstUsePinsSameKeyPassesChangedKeyIsRefusedUntilForgotten) {
  Start("https_port=443");
  const std::string mac = cameras_[0].MacText();
  // Found by broadcast (which tells the MAC), asked over HTTPS first.
  const std::vector<std::string> reboot = {"reboot", "--https", "--select", Ip(), "--yes", "--no-verify"};
  const std::string known = std::string(TestStateDirectory()) + "/known_cameras";

  // First use: pinned under the camera's MAC, and the reboot goes over TLS.
  CliRun first = RunCli(reboot);
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("Success"), std::string::npos) << first.out;
  const std::string served = ServedKey(Ip() + ":443");
  ASSERT_FALSE(served.empty());
  const std::string pins = ReadFileText(known);
  EXPECT_NE(pins.find(mac + " " + served + " " + Ip() + " "), std::string::npos) << pins;
  EXPECT_GE(CountLines(LogLines(net_->log_path, "http "), "camera=" + Ip() + ":443 "), 1u);
  EXPECT_EQ(CountLines(LogLines(net_->log_path, "http "), "camera=" + Ip() + ":80 "), 0u);

  // The same key again.
  CliRun again = RunCli(reboot);
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_EQ(ReadFileText(known), pins);

  // Another key (the camera restarted with another one): refused, and nothing sent to it.
  cameras_[0].extra = "https_port=443 https_key_seed=7";
  std::string error;
  ASSERT_TRUE(ServeCameras(lab_, *net_, cameras_, &error)) << error;
  const std::string replaced = ServedKey(Ip() + ":443");
  ASSERT_FALSE(replaced.empty());
  ASSERT_NE(replaced, served);
  const size_t requests_before = LogLines(net_->log_path, "http ").size();
  const size_t handshakes_before = LogLines(net_->log_path, "tls-handshake ").size();
  CliRun refused = RunCli(reboot);
  EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
  EXPECT_NE(refused.out.find("Certificate changed"), std::string::npos) << refused.out;
  EXPECT_NE(refused.err.find("certificate key changed (pinned " + served + ", now " + replaced + ")"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("orvandel-cli forget-certificate " + mac), std::string::npos) << refused.err;
  EXPECT_EQ(LogLines(net_->log_path, "http ").size(), requests_before) << "a request reached the changed key";
  EXPECT_GT(LogLines(net_->log_path, "tls-handshake ").size(), handshakes_before);
  EXPECT_EQ(ReadFileText(known), pins) << "a refused key is never pinned";

  // Found by a range scan, which knows no MAC before the camera's identity answer: the key
  // pinned at the address is not the one shown, so not even that GET goes.
  const std::vector<std::string> by_range = {"reboot", "--range",    Ip() + "-" + Ip() + ":https", "--select", Ip(),
                                             "--yes",  "--no-verify"};
  CliRun scanned = RunCli(by_range);
  EXPECT_EQ(scanned.status, 1) << scanned.out << scanned.err;
  EXPECT_NE(scanned.err.find("forget-certificate " + mac), std::string::npos) << scanned.err;
  const std::vector<std::string> requests = LogLines(net_->log_path, "http ");
  EXPECT_EQ(requests.size(), requests_before);
  EXPECT_NE(scanned.out.find("Certificate changed"), std::string::npos) << scanned.out;

  // Accepting the new key: the pin goes, and the next request pins the new one.
  CliRun forget = RunCli({"forget-certificate", mac});
  EXPECT_EQ(forget.status, 0) << forget.err;
  EXPECT_EQ(forget.out, "removed " + mac + " " + served + " (pinned at " + Ip() + " on " +
                            pins.substr(pins.rfind(' ') + 1, 10) + ")\n");
  CliRun after = RunCli(by_range);
  EXPECT_EQ(after.status, 0) << after.out << after.err;
  EXPECT_NE(ReadFileText(known).find(mac + " " + replaced + " "), std::string::npos);
  // Nothing left to forget for that address's old pin.
  EXPECT_EQ(RunCli({"forget-certificate", "02:00:00:00:99:99"}).status, 1);
}

TEST_F(HttpsLab, AStalledHandshakeEndsWithinTheQueryLimit) {
  Start("https_port=443 https=stall");
  CliRun run = RunCli({"discover", "--range", Ip() + "-" + Ip() + ":https", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "[]\n");
  // The sweep's connection and one query's second, with room for a loaded machine.
  EXPECT_LT(run.elapsed_ms, 3500);
  EXPECT_EQ(LogLines(net_->log_path, "http ").size(), 0u);
}

TEST_F(HttpsLab, AnOnvifDeviceServiceAtAnHttpsAddressIsAskedOverTls) {
  Start("onvif=only https_port=8443");
  const std::string service = "https://" + Ip() + ":8443/onvif/device_service";
  cameras_[0].extra += " xaddrs=" + service;
  std::string error;
  ASSERT_TRUE(ServeCameras(lab_, *net_, cameras_, &error)) << error;
  CliRun run = RunCli({"discover", "--protocol", "onvif", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"" + cameras_[0].MacText() + "\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(cameras_[0].serial), std::string::npos) << run.out;
  EXPECT_GE(CountLines(LogLines(net_->log_path, "http "), "camera=" + Ip() + ":8443 "), 2u);
  // Pinned under the MAC that GetNetworkInterfaces told.
  const std::string pins = ReadFileText(std::string(TestStateDirectory()) + "/known_cameras");
  EXPECT_NE(pins.find(cameras_[0].MacText() + " " + ServedKey(Ip() + ":8443")), std::string::npos) << pins;
}

TEST_F(HttpsLab, HttpsFirstTriesPort443AndFallsBackOnlyWhenItIsClosed) {
  Start("https_port=443");
  CliRun tls = RunCli({"discover", "--full", "--https", "--json"});
  ASSERT_EQ(tls.status, 0) << tls.err;
  EXPECT_NE(tls.out.find(cameras_[0].firmware), std::string::npos) << tls.out;
  // The firmware query, asked first and then answered with Digest, and the clock's one
  // question after it went to 443 alone.
  EXPECT_EQ(CountLines(LogLines(net_->log_path, "http "), "camera=" + Ip() + ":443 "), 3u);
  EXPECT_EQ(CountLines(LogLines(net_->log_path, "http "), "camera=" + Ip() + ":80 "), 0u);

  // No HTTPS server: the camera's own port, plain.
  cameras_[0].extra.clear();
  std::string error;
  ASSERT_TRUE(ServeCameras(lab_, *net_, cameras_, &error)) << error;
  CliRun plain = RunCli({"discover", "--full", "--https", "--json"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find(cameras_[0].firmware), std::string::npos) << plain.out;
  EXPECT_EQ(CountLines(LogLines(net_->log_path, "http "), "camera=" + Ip() + ":80 "), 3u);
}

}  // namespace
}  // namespace orv::lab
