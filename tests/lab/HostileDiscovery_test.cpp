// The command-line tool against devices that misbehave on WS-Discovery and the ONVIF
// device service: answers that cost the parser dearly, devices that keep talking, floods of
// ProbeMatches, answers that claim another device's address and device-service addresses
// written to be read two ways. The tool runs as a separate process, as a user runs it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "CliProcess.h"
#include "LabCameras.h"
#include "NetLab.h"

namespace orv::lab {
namespace {

using Clock = std::chrono::steady_clock;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

class HostileDiscoveryLab : public ::testing::Test {
 protected:
  void Start(std::vector<LabCamera> cameras) {
    cameras_ = std::move(cameras);
    std::string error;
    net_ = StartCameras(lab_, 13, cameras_, &error);
    ASSERT_NE(net_, nullptr) << error;
  }
  std::string Row(const LabCamera& c) const { return "\"ip_address\": \"" + c.ip + "\""; }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
};

// A device answer with a megabyte of distinct attributes (which libxml2 checks for
// duplicates pairwise: half a minute of CPU) is refused before any parse; the camera is
// still listed from its ProbeMatch, and the discovery takes its usual second or two.
TEST_F(HostileDiscoveryLab, AnAttributeFloodCostsNoTime) {
  auto cameras = MakeCameras(13, 2);
  cameras[0].extra = "onvif=only onvif_attrs=1000000";
  cameras[1].extra = "onvif=only onvif_attrs=60000";  // under the size cap: the attribute count refuses it
  Start(cameras);
  const CliRun run = RunCli({"discover", "--full", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_LT(run.elapsed_ms, 6000);
  for (const LabCamera& c : cameras_) EXPECT_NE(run.out.find(Row(c)), std::string::npos) << run.out;
  std::printf("attribute flood: discover --full took %lld ms\n", run.elapsed_ms);
}

// A device that keeps talking holds no pass open: datagrams that merely quote the probe's
// message ID, and repeats of an answer already taken, every half second for half a minute.
TEST_F(HostileDiscoveryLab, KeepAliveDatagramsAndRepeatsDoNotHoldAPass) {
  auto cameras = MakeCameras(13, 3);
  cameras[0].extra = "onvif=on ws_keepalive=500,60";
  cameras[1].extra = "onvif=on repeat=500,60";
  cameras[2].extra = "repeat=500,60";  // the port-4079 reply repeated
  Start(cameras);
  const CliRun run = RunCli({"discover", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_LT(run.elapsed_ms, 5000);
  for (const LabCamera& c : cameras_) EXPECT_EQ(Count(run.out, Row(c)), 1u) << run.out;
  EXPECT_EQ(run.err.find("its time limit"), std::string::npos) << run.err;
  std::printf("keep-alive and repeats: discover took %lld ms\n", run.elapsed_ms);
}

// A device that announces a new camera every half second for 15 s would hold the pass for
// all of it: the discovery ends at its time limit (10 s for one pass) with what it found,
// and says so.
TEST_F(HostileDiscoveryLab, EndlessNewAnswersEndAtTheTimeLimit) {
  auto cameras = MakeCameras(13, 1);
  cameras[0].extra = "onvif=only ws_flood=30,1,2";
  Start(cameras);
  const CliRun run = RunCli({"discover", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_GE(run.elapsed_ms, 9500);
  EXPECT_LT(run.elapsed_ms, 12500);
  EXPECT_NE(run.err.find("discovery ended at its time limit (10 s)"), std::string::npos) << run.err;
  EXPECT_GE(Count(run.out, "\"ip_address\""), 15u);
  EXPECT_LT(Count(run.out, "\"ip_address\""), 30u);
  std::printf("endless new answers: discover took %lld ms\n", run.elapsed_ms);
}

// 400 ProbeMatches of 40 cameras each at 1000 a second: at most 16 entries of a message
// and 64 cameras of one sender are taken; the rest are counted and said on stderr, and the
// process stays small.
TEST_F(HostileDiscoveryLab, AProbeMatchFloodIsCapped) {
  auto cameras = MakeCameras(13, 2);
  cameras[0].extra = "onvif=only ws_flood=400,40,1000";
  Start(cameras);
  const CliRun run = RunCli({"discover", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_LT(run.elapsed_ms, 5000);
  // The flooder's own camera and 64 of its announcements; the honest camera.
  EXPECT_LE(Count(run.out, "\"ip_address\""), 1u + 64u + 1u);
  EXPECT_NE(run.out.find(Row(cameras_[1])), std::string::npos);
  EXPECT_NE(run.err.find("WS-Discovery entries dropped (at most 16 per answer and 64 per sender are taken)"),
            std::string::npos)
      << run.err;
  std::printf("ProbeMatch flood: discover took %lld ms, peak %ld kB\n", run.elapsed_ms, run.max_rss_kb);
}

// A ProbeMatch sent by one device naming another's address (and even that camera's
// endpoint) arrives first. The camera that really answers from the address keeps a row of
// its own, with its MAC, and is the one `--select all` acts on; the claim is listed apart,
// marked.
TEST_F(HostileDiscoveryLab, AClaimNeverTakesOverTheRowOfTheCameraAtThatAddress) {
  auto cameras = MakeCameras(13, 2);
  for (auto& c : cameras) c.port = 80;
  // The impostor first (the simulator answers in file order), with the victim's MAC so
  // that its ProbeMatch carries the victim's endpoint too.
  std::copy(cameras[1].mac, cameras[1].mac + 6, cameras[0].mac);
  cameras[0].extra = "onvif=only claim=" + cameras[1].ip;
  cameras[1].extra = "onvif=on delay=300";
  Start(cameras);
  const CliRun found = RunCli({"discover", "--json"});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(Count(found.out, Row(cameras_[1])), 2u) << found.out;
  EXPECT_NE(found.out.find("\"mac_text\": \"" + cameras_[1].MacText() + "\""), std::string::npos) << found.out;
  EXPECT_NE(found.out.find("\"found_by\": [\"broadcast\", \"onvif\"]"), std::string::npos) << found.out;
  EXPECT_EQ(Count(found.out, "\"address_check\": \"other sender\""), 1u) << found.out;
  EXPECT_NE(found.out.find("\"reply_source\": \"" + cameras_[0].ip + "\""), std::string::npos) << found.out;

  const CliRun all = RunCli({"reboot", "--select", "all", "--yes"});
  EXPECT_EQ(all.status, 0) << all.out << all.err;
  EXPECT_EQ(all.out, cameras_[1].ip + "\tSuccess\n");
}

// A device-service address written to be read two ways ("http://A#@127.0.0.1:P/...") is
// read once: the connection goes to A, the host that was checked, on its port 80 and with
// the request target "/"; nothing reaches the PC's loopback, and no name is looked up.
TEST_F(HostileDiscoveryLab, ADeviceAddressIsReadOnceAndConnectedAsChecked) {
  auto cameras = MakeCameras(13, 1);
  cameras[0].port = 80;
  Start(cameras);
  // Restarted with the hostile XAddrs, now that the camera's address is known.
  cameras_[0].extra = "onvif=only xaddrs=http://" + cameras_[0].ip + "%23@127.0.0.1:9999/onvif/device_service";
  std::string error;
  ASSERT_TRUE(ServeCameras(lab_, *net_, cameras_, &error)) << error;
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(9999);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 16), 0);

  const CliRun run = RunCli({"discover", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(Row(cameras_[0])), std::string::npos) << run.out;
  EXPECT_LT(::accept(listener, nullptr, nullptr), 0);  // nothing connected to the loopback
  ::close(listener);
  const auto requests = LogLines(net_->log_path, "http ");
  ASSERT_FALSE(requests.empty());
  for (const std::string& request : requests) {
    EXPECT_EQ(LogField(request, "camera"), cameras_[0].ip + ":80");
    EXPECT_EQ(LogField(request, "method"), "POST");
    EXPECT_EQ(LogField(request, "target"), "/");
  }
}

}  // namespace
}  // namespace orv::lab
