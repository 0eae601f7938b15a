// The discovery engine against simulated cameras on veth networks of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <thread>

#include "LabCameras.h"
#include "NetLab.h"
#include "TestReceiver.h"
#include "base/Ipv4.h"
#include "discovery/DiscoveryEngine.h"
#include "net/Adapters.h"
#include "ops/CameraSession.h"
#include "ops/DeviceQueries.h"
#include "protocols/vendor/Datagrams.h"

namespace orv::lab {
namespace {

class DiscoveryLab : public ::testing::Test {
 protected:
  // Each test its own: cameras, credentials, authentication table.
  CameraSession session_;

  // A camera network N (PC 10.61.N.1/24) whose simulator serves `cameras`.
  NetLab::Network* StartNetwork(int n, const std::vector<LabCamera>& cameras) {
    std::string error;
    NetLab::Network* net = StartCameras(lab_, n, cameras, &error);
    EXPECT_NE(net, nullptr) << error;
    return net;
  }

  NetLab lab_;
  TestReceiver receiver_;
  DiscoveryEngine& engine_ = session_.Engine();
};

// Fields of a record made from the simulator's reply for `c`, reached through `local`.
void ExpectRecordOf(const CameraRecord* r, const LabCamera& c, const std::string& local) {
  ASSERT_NE(r, nullptr) << "not found: " << c.ip;
  EXPECT_EQ(r->origin, Origin::kBroadcast);
  EXPECT_EQ(r->local_address, local.c_str());
  EXPECT_EQ(std::string(r->name), c.name.substr(0, 16));
  EXPECT_EQ(std::string(r->model), c.model.substr(0, 32));
  EXPECT_EQ(std::string(r->serial_number), c.serial.substr(0, 16));
  EXPECT_EQ(std::string(r->ip_mode), c.IpModeText());
  EXPECT_EQ(r->http_port, c.port);
  EXPECT_EQ(std::string(r->mac_text), c.MacText());
  EXPECT_EQ(0, std::memcmp(r->mac, c.mac, 6));
  EXPECT_EQ(r->subnet_mask, ParseDottedNet(c.mask));
  EXPECT_EQ(r->gateway, ParseDottedNet(c.gateway));
  EXPECT_EQ(r->firmware_version, "");
  EXPECT_EQ(r->firmware_date, "");
}

TEST_F(DiscoveryLab, TwoHundredCamerasAllFoundWithExactFields) {
  const auto cameras = MakeCameras(1, 200);
  ASSERT_TRUE(StartNetwork(1, cameras));
  ASSERT_TRUE(engine_.StartDiscovery(0, 0, 0, 0, 1, &receiver_));
  ASSERT_TRUE(WaitDiscoveryDone(engine_, 30000));
  const auto records = receiver_.Records();
  EXPECT_EQ(records.size(), cameras.size());
  for (const LabCamera& c : cameras) ExpectRecordOf(FindByIp(records, c.ip), c, SubnetAddress(1, 1));
  EXPECT_EQ(receiver_.Passes(), std::vector<int>{1});
}

// A quick discovery pays for the threads it uses: the engine's pool starts workers only for
// work, so listing 30 cameras by broadcast keeps the process under 10 threads throughout.
TEST_F(DiscoveryLab, QuickDiscoveryOfThirtyCamerasRunsOnFewThreads) {
  const auto cameras = MakeCameras(1, 30);
  ASSERT_TRUE(StartNetwork(1, cameras));
  const auto count_threads = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator());
  };
  std::atomic<bool> done{false};
  std::atomic<long> peak{0};
  std::thread sampler([&] {
    while (!done) {
      peak = std::max<long>(peak, count_threads() - 1);  // not counting the sampler
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  ASSERT_TRUE(engine_.StartDiscovery(0, 0, 0, 0, 1, &receiver_));
  const bool finished = WaitDiscoveryDone(engine_, 30000);
  done = true;
  sampler.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(receiver_.Records().size(), cameras.size());
  EXPECT_GE(peak.load(), 2);  // the sampler saw the engine's own threads at work
  EXPECT_LT(peak.load(), 10);
  EXPECT_LT(count_threads(), 10);
}

TEST_F(DiscoveryLab, RepeatedReplyListedOnceSameMacElsewhereListedTwice) {
  auto cameras = MakeCameras(1, 3);
  cameras[0].extra = "dup=3";
  std::copy(cameras[1].mac, cameras[1].mac + 6, cameras[2].mac);  // one MAC, two addresses
  ASSERT_TRUE(StartNetwork(1, cameras));
  ASSERT_TRUE(engine_.StartDiscovery(0, 0, 0, 0, 1, &receiver_));
  ASSERT_TRUE(WaitDiscoveryDone(engine_, 30000));
  const auto records = receiver_.Records();
  ASSERT_EQ(records.size(), 3u);
  for (const LabCamera& c : cameras) ExpectRecordOf(FindByIp(records, c.ip), c, SubnetAddress(1, 1));
  EXPECT_EQ(engine_.Stats().replies_accepted, 6u);  // 4 copies of the first, one each of the others
}

TEST_F(DiscoveryLab, RetryThreeOnTwoAdaptersSendsThreeRequestsEachAndListsEveryCameraOnce) {
  const auto first = MakeCameras(1, 5);
  const auto second = MakeCameras(2, 4, 50);
  NetLab::Network* a = StartNetwork(1, first);
  NetLab::Network* b = StartNetwork(2, second);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(ReadAdapterAddresses(), (std::set<std::string>{SubnetAddress(1, 1), SubnetAddress(2, 1)}));

  ASSERT_TRUE(engine_.StartDiscovery(0, 0, 0, 0, 3, &receiver_));
  ASSERT_TRUE(WaitDiscoveryDone(engine_, 30000));
  EXPECT_EQ(receiver_.Passes(), (std::vector<int>{1, 2, 3}));
  for (NetLab::Network* net : {a, b}) {
    const auto requests = LogLines(net->log_path, "discovery ");
    EXPECT_EQ(requests.size(), 3u) << net->ns;
    for (const std::string& line : requests)
      EXPECT_EQ(LogField(line, "from").substr(0, net->pc_address.size() + 1), net->pc_address + ":");
    // Nothing but well-formed requests reached the cameras.
    EXPECT_TRUE(LogLines(net->log_path, "datagram ").empty());
  }
  const auto records = receiver_.Records();
  EXPECT_EQ(records.size(), first.size() + second.size());
  for (const LabCamera& c : first) ExpectRecordOf(FindByIp(records, c.ip), c, SubnetAddress(1, 1));
  for (const LabCamera& c : second) ExpectRecordOf(FindByIp(records, c.ip), c, SubnetAddress(2, 1));
}

TEST_F(DiscoveryLab, LabelledAliasIsNoAdapterOfItsOwn) {
  const auto cameras = MakeCameras(1, 3);
  NetLab::Network* net = StartNetwork(1, cameras);
  ASSERT_TRUE(net);
  // A second address on the same link with a label, as `ip addr add ... label eth0:1` makes.
  ASSERT_EQ(
      RunProgram({"ip", "addr", "add", SubnetAddress(1, 100) + "/24", "dev", net->pc_if, "label", net->pc_if + ":1"}),
      0);
  EXPECT_EQ(ReadAdapterAddresses(), std::set<std::string>{SubnetAddress(1, 1)});
  ASSERT_TRUE(engine_.StartDiscovery(0, 0, 0, 0, 2, &receiver_));
  ASSERT_TRUE(WaitDiscoveryDone(engine_, 30000));
  EXPECT_EQ(engine_.Stats().requests_sent, 2u);  // one per pass
  EXPECT_EQ(LogLines(net->log_path, "discovery ").size(), 2u);
  EXPECT_EQ(receiver_.Records().size(), cameras.size());
}

TEST_F(DiscoveryLab, NoAdapterEndsWithoutCameraAfterThePasses) {
  std::string error;
  ASSERT_TRUE(EnterPrivateNetwork(&error)) << error;
  ASSERT_TRUE(ReadAdapterAddresses().empty());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(engine_.StartDiscovery(0, 0, 0, 0, 2, &receiver_));
  ASSERT_TRUE(WaitDiscoveryDone(engine_, 5000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));  // no reply wait
  EXPECT_EQ(receiver_.Passes(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(receiver_.Records().empty());
  EXPECT_EQ(engine_.Stats().requests_sent, 0u);
}

TEST_F(DiscoveryLab, StopDropsQueuedRecordsWithoutDeliveringThem) {
  ASSERT_TRUE(StartNetwork(1, MakeCameras(1, 20)));
  receiver_.HoldFirstDelivery();
  // Many passes: the sender thread only ends because it is stopped.
  ASSERT_TRUE(engine_.StartDiscovery(0, 0, 0, 0, 99, &receiver_));
  ASSERT_TRUE(receiver_.WaitUntilHeld(10000));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (engine_.Stats().replies_accepted < 20 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(engine_.Stats().replies_accepted, 20u);

  // The sender thread ends once the stop is asked; only then is the dispatcher let go, so
  // it can only find the stop and never take another queued record. The engine's owner
  // (this thread) stops it; a helper watches the sender and lets the dispatcher go.
  const std::string sender_task = "/proc/self/task/" + std::to_string(receiver_.SenderThreadId());
  bool sender_ended = false;
  std::thread releaser([&] {
    while (std::filesystem::exists(sender_task) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sender_ended = !std::filesystem::exists(sender_task);
    receiver_.Release();
  });
  engine_.StopDiscovery();
  releaser.join();
  EXPECT_TRUE(sender_ended);

  EXPECT_EQ(receiver_.Records().size(), 1u);
  EXPECT_EQ(receiver_.IsNewCalls(), 1);
  EXPECT_FALSE(engine_.IsDiscoveryBusy());  // the queue was emptied
}

// Any host on the network can send datagrams to the discovery socket: whatever their size
// or header, they are read off and counted, and the pass goes on to the real replies; a
// stream of them cannot hold the pass open past one second after the last accepted reply.
TEST_F(DiscoveryLab, ForeignDatagramsAreCountedAndNeitherEndNorHoldThePass) {
  auto cameras = MakeCameras(1, 9);
  cameras[0].extra = "extra=0";  // an empty datagram before the first reply
  cameras[1].extra = "delay=300 extra=107";
  cameras[2].extra = "delay=600 extra=109";
  cameras[3].extra = "header=type";
  cameras[4].extra = "header=mark";
  cameras[5].extra = "reply=silent junk=500,20";  // junk every 0.5 s for 10 s
  cameras[6].extra = "delay=900 extra=60000";
  cameras[7].extra = "delay=1200";
  cameras[8].extra = "delay=1500 extra=1,2,3";
  ASSERT_TRUE(StartNetwork(1, cameras));
  engine_.SetProtocols(kProtocolBroadcast);  // the broadcast pass's own timing
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(engine_.StartDiscovery(0, 0, 0, 0, 1, &receiver_));
  ASSERT_TRUE(WaitDiscoveryDone(engine_, 30000));
  // One second after the last reply (1.5 s), not after the junk stream (10 s).
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(2400));
  EXPECT_LT(elapsed, std::chrono::milliseconds(3800));
  const auto records = receiver_.Records();
  std::set<std::string> found;
  for (const CameraRecord* r : records) found.insert(r->ip_address);
  EXPECT_EQ(found, (std::set<std::string>{cameras[0].ip, cameras[1].ip, cameras[2].ip, cameras[6].ip, cameras[7].ip,
                                          cameras[8].ip}));
  EXPECT_EQ(records.size(), 6u);
  // 0, 107, 109, 60000 and 1, 2, 3 bytes, two wrong headers, and the junk of 2.5 s (5 or 6).
  const uint64_t ignored = engine_.Stats().datagrams_ignored;
  EXPECT_GE(ignored, 9u + 4u);
  EXPECT_LE(ignored, 9u + 7u);
  EXPECT_EQ(engine_.Stats().replies_accepted, 6u);
}

// A site's WS-Discovery answers arrive in one burst, as its broadcast replies do: the
// probe's socket takes them all (two discoveries, since a loss depends on timing).
TEST_F(DiscoveryLab, WsDiscoveryBurstOfASiteIsListedWhole) {
  auto cameras = MakeCameras(6, 128);
  for (auto& c : cameras) c.extra = "onvif=only";
  ASSERT_TRUE(StartNetwork(6, cameras));
  engine_.SetProtocols(kProtocolOnvif);
  for (int round = 0; round < 2; ++round) {
    TestReceiver receiver;
    ASSERT_TRUE(engine_.StartDiscovery(0, 0, 0, 0, 1, &receiver));
    ASSERT_TRUE(WaitDiscoveryDone(engine_, 30000));
    engine_.StopDiscovery();
    EXPECT_EQ(receiver.Records().size(), cameras.size()) << "round " << round;
  }
}

// Cameras that answer by broadcast: one that always does, and one configured for another
// subnet without a gateway, which cannot reach the PC by unicast. Both are found on the
// adapter they answered through, and the stranded one is brought into the PC's subnet by
// datagram (its acknowledgement comes by broadcast too).
TEST_F(DiscoveryLab, BroadcastAnswersFoundAndForeignSubnetCameraMovedByDatagram) {
  auto cameras = MakeCameras(3, 3);
  cameras[1].extra = "answer=broadcast";
  cameras[2].ip = "192.168.77.5";
  cameras[2].gateway = "0.0.0.0";
  cameras[2].extra = "answer=route";
  NetLab::Network* net = StartNetwork(3, cameras);
  ASSERT_TRUE(net);
  ASSERT_TRUE(engine_.StartDiscovery(0, 0, 0, 0, 1, &receiver_));
  ASSERT_TRUE(WaitDiscoveryDone(engine_, 30000));
  auto records = receiver_.Records();
  EXPECT_EQ(records.size(), 3u);
  for (const LabCamera& c : cameras) ExpectRecordOf(FindByIp(records, c.ip), c, SubnetAddress(3, 1));
  EXPECT_EQ(engine_.Stats().requests_sent, 1u);

  ASSERT_TRUE(SetIpByDatagram(net->pc_address.c_str(), cameras[2].mac, Addressing::Static, ParseDottedNet("10.61.3.77"),
                              ParseDottedNet("255.255.255.0"), ParseDottedNet("10.61.3.1")));
  ASSERT_TRUE(WaitForLogLines(net->log_path, "setip ", 1, 2000));  // logged after it answered
  const auto setip = LogLines(net->log_path, "setip ");
  ASSERT_EQ(setip.size(), 1u);
  EXPECT_EQ(LogField(setip[0], "answer"), "ack");

  TestReceiver again;
  DiscoveryEngine& engine = session_.Engine();
  ASSERT_TRUE(engine.StartDiscovery(0, 0, 0, 0, 1, &again));
  ASSERT_TRUE(WaitDiscoveryDone(engine, 30000));
  records = again.Records();
  EXPECT_EQ(records.size(), 3u);
  const CameraRecord* moved = FindByIp(records, "10.61.3.77");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(0, std::memcmp(moved->mac, cameras[2].mac, 6));
  EXPECT_EQ(moved->gateway, ParseDottedNet("10.61.3.1"));
  EXPECT_EQ(FindByIp(records, cameras[2].ip), nullptr);
}

}  // namespace
}  // namespace orv::lab
