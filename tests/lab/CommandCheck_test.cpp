// The check after a command, against simulated cameras that reboot slowly, never come back,
// come back elsewhere, keep their firmware or move late: one batch, every camera's command
// and check on a thread of its own, as the pool runs them.
#include "ops/CommandCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>

#include "LabCameras.h"
#include "NetLab.h"
#include "TestReceiver.h"
#include "base/Ipv4.h"
#include "discovery/DiscoveryEngine.h"
#include "model/DeviceCredentials.h"
#include "ops/CameraSession.h"
#include "ops/DeviceCommands.h"
#include "ops/DeviceQueries.h"
#include "protocols/vendor/Datagrams.h"

namespace orv::lab {
namespace {

using Clock = std::chrono::steady_clock;

struct Case {
  const char* label;
  const char* extra;  // the camera's behaviour
  CommandKind kind;
  Addressing addressing;  // set-IP
  int new_host;           // set-IP static: 10.61.9.new_host
  CheckOutcome outcome;
  const char* text;      // the check's text, "%A" standing for the camera's own address
  const char* ip_after;  // the record's address afterwards ("%A": unchanged)
};

const Case kCases[] = {
    {"RebootBack", "reboot=600", CommandKind::Reboot, Addressing::Static, 0, CheckOutcome::kVerified, "back after N s",
     "%A"},
    {"RebootNeverBack", "reboot=300 back=no", CommandKind::Reboot, Addressing::Static, 0, CheckOutcome::kNotBack,
     "did not come back", "%A"},
    {"RebootNewLease", "mode=dhcp reboot=600 reboot_ip=10.61.9.77", CommandKind::Reboot, Addressing::Static, 0,
     CheckOutcome::kVerified, "back at 10.61.9.77 after N s", "10.61.9.77"},
    {"RebootMissed", "", CommandKind::Reboot, Addressing::Static, 0, CheckOutcome::kNoRestart, "no restart seen", "%A"},
    {"UploadNewVersion", "reboot=600 fw=3.1.9 fw_next=3.2.1 fw_nextdate=2025-02-03", CommandKind::FirmwareUpdate,
     Addressing::Static, 0, CheckOutcome::kVerified, "3.1.9 \u2192 3.2.1 (2025-02-03)", "%A"},
    {"UploadKeepsVersion", "reboot=600 fw=3.1.9 fw_next=3.2.1 fw_update=keep", CommandKind::FirmwareUpdate,
     Addressing::Static, 0, CheckOutcome::kUnchanged, "still 3.1.9", "%A"},
    {"UploadNeverBack", "reboot=300 back=no", CommandKind::FirmwareUpdate, Addressing::Static, 0,
     CheckOutcome::kNotBack, "did not come back", "%A"},
    {"ResetToDefault", "reboot=600 default_ip=10.61.9.250", CommandKind::FactoryReset, Addressing::Static, 0,
     CheckOutcome::kVerified, "back at 10.61.9.250 after N s", "10.61.9.250"},
    {"SetIpStatic", "move_delay=600", CommandKind::SetIp, Addressing::Static, 201, CheckOutcome::kVerified,
     "found at 10.61.9.201 after N s", "10.61.9.201"},
    {"SetIpNeverMoves", "move_delay=60000", CommandKind::SetIp, Addressing::Static, 202, CheckOutcome::kNotFound,
     "not found at 10.61.9.202", "10.61.9.202"},
    {"SetIpDhcp", "move_delay=400", CommandKind::SetIp, Addressing::Dhcp, 0, CheckOutcome::kVerified,
     "dhcp at %A after N s", "%A"},
    // A static camera is expected back where it was: seen elsewhere, it is not verified and
    // its record stays.
    {"RebootStaticElsewhere", "reboot=600 reboot_ip=10.61.9.78", CommandKind::Reboot, Addressing::Static, 0,
     CheckOutcome::kElsewhere, "found at 10.61.9.78, not verified", "%A"},
};

// The seconds of "after 1 s" depend on the machine's load: the elapsed time is checked apart.
std::string Seconds(const std::string& text) {
  return std::regex_replace(text, std::regex("after [0-9]+ s"), "after N s");
}

std::string Expand(const std::string& text, const std::string& address) {
  std::string out = text;
  const size_t at = out.find("%A");
  if (at != std::string::npos) out.replace(at, 2, address);
  return out;
}

// What one job reported, in order.
class JobReceiver : public CommandReceiver {
 public:
  void CommandStarted(const CameraRecord&) override { Add("started"); }
  void CommandProgress(const CameraRecord&, int percent) override {
    std::lock_guard<std::mutex> lock(lock_);
    percents.push_back(percent);
  }
  void CheckStarted(const CameraRecord&, CommandResult result) override { Add("checking " + ResultText(result)); }
  // Both kept; the test applies them to its record once the job is over, in their order.
  void AddressChanged(const CameraRecord&, AddressChange change) override { moved = change; }
  void CheckFinished(const CameraRecord&, CheckResult found) override {
    check = std::move(found);
    Add("checked");
  }
  void CommandFinished(const CameraRecord&, CommandResult result) override {
    last = static_cast<int>(result);
    Add("finished " + ResultText(result));
  }
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> lock(lock_);
    events.push_back(event);
  }
  std::mutex lock_;
  std::optional<AddressChange> moved;
  std::vector<std::string> events;
  std::vector<int> percents;
  CheckResult check;
  std::atomic<int> last{-1};  // the CommandResult, as its value; -1 before it came
};

class CheckLab : public ::testing::Test {
 protected:
  // Each test its own: cameras, credentials, authentication table.
  CameraSession session_;

  void SetUp() override {
    session_.Credentials().SetDefault({"camadm", "orv4pw"});
    cameras_ = MakeCameras(9, static_cast<int>(std::size(kCases)) + 1, 20);
    for (size_t i = 0; i < cameras_.size(); ++i) {
      cameras_[i].flags = 1;
      cameras_[i].port = i % 2 ? 8080 : 80;
      if (i < std::size(kCases)) cameras_[i].extra = kCases[i].extra;
    }
    cameras_.back().extra = "reboot=300 back=no";  // the one the cancel test waits for
    std::string error;
    net_ = StartCameras(lab_, 9, cameras_, &error, {"--user", "camadm", "--password", "orv4pw"});
    ASSERT_NE(net_, nullptr) << error;
    DiscoveryEngine& engine = session_.Engine();
    ASSERT_TRUE(engine.StartDiscovery(0, 0, 0, 0, 1, &receiver_));
    ASSERT_TRUE(WaitDiscoveryDone(engine, 10000));
    engine.StopDiscovery();
    ASSERT_EQ(receiver_.Records().size(), cameras_.size());
  }

  CameraRecord* Record(size_t i) { return const_cast<CameraRecord*>(FindByIp(receiver_.Records(), cameras_[i].ip)); }

  static CheckLimits ShortLimits() {
    CheckLimits limits;
    limits.down_grace_ms = 1500;
    limits.back_limit_ms = 3000;
    limits.probe_interval_ms = 150;
    limits.probe_limit_ms = 500;
    limits.discovery_listen_ms = 300;
    return limits;
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
  TestReceiver receiver_;
};

TEST_F(CheckLab, EveryCameraGetsTheCheckOfWhatHappened) {
  const std::string image(64 * 1024, 'F');
  std::vector<JobReceiver> receivers(std::size(kCases));
  std::vector<CameraRecord*> records;  // found before any camera moves
  for (size_t i = 0; i < std::size(kCases); ++i) records.push_back(Record(i));
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (size_t i = 0; i < std::size(kCases); ++i) {
    threads.emplace_back([&, i] {
      const Case& k = kCases[i];
      CameraRecord* camera = records[i];
      JobReceiver& receiver = receivers[i];
      auto job = new CommandJob;
      job->credentials = session_.Credentials().Default();
      job->auth_cache = &session_.Auth();
      job->receiver = &receiver;
      job->kind = k.kind;
      job->camera = *camera;
      job->data = image.data();
      job->data_length = static_cast<int32_t>(image.size());
      job->addressing = k.addressing;
      job->new_address = ParseDottedNet(SubnetAddress(9, k.new_host));
      job->new_mask = ParseDottedNet("255.255.255.0");
      job->new_gateway = ParseDottedNet(SubnetAddress(9, 1));
      job->check = true;
      job->check_limits = ShortLimits();
      RunCommandJob(job);
    });
  }
  for (auto& t : threads) t.join();
  const auto took = Clock::now() - start;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& k = kCases[i];
    SCOPED_TRACE(k.label);
    ASSERT_EQ(receivers[i].last, static_cast<int>(CommandResult::kSuccess));
    // The second stage reports between the command and the result.
    EXPECT_EQ(receivers[i].events,
              (std::vector<std::string>{"started", "checking Success", "checked", "finished Success"}));
    const CheckResult* result = &receivers[i].check;
    EXPECT_EQ(result->outcome, k.outcome);
    EXPECT_EQ(Seconds(result->text), Expand(k.text, cameras_[i].ip));
    // Seen about when the camera was back (0.3 to 0.6 s), or given up at a limit (1.5 or 3 s).
    const bool seen = k.outcome == CheckOutcome::kVerified || k.outcome == CheckOutcome::kUnchanged;
    EXPECT_GE(result->elapsed_ms, seen ? 300 : 1500);
    EXPECT_LT(result->elapsed_ms, 4000);
    // The record (the row) follows the camera once the move and the finding are applied.
    if (receivers[i].moved) ApplyAddressChange(*records[i], *receivers[i].moved);
    ApplyCheckResult(*records[i], *result);
    EXPECT_EQ(records[i]->ip_address, Expand(k.ip_after, cameras_[i].ip));
    std::printf("%-20s %6lld ms  %s\n", k.label, static_cast<long long>(result->elapsed_ms), result->text.c_str());
  }
  // An upload tells its progress, rising to 100.
  const auto& percents = receivers[4].percents;
  ASSERT_FALSE(percents.empty());
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);
  // The batch is bounded by the longest limit (3 s), not by their sum.
  EXPECT_LT(took, std::chrono::milliseconds(6000));
}

TEST_F(CheckLab, CancelEndsTheCheckAtOnce) {
  std::atomic<bool> cancel{false};
  JobReceiver receiver;
  auto job = new CommandJob;
  job->credentials = session_.Credentials().Default();
  job->auth_cache = &session_.Auth();
  job->receiver = &receiver;
  job->kind = CommandKind::Reboot;
  job->camera = *Record(cameras_.size() - 1);  // never comes back
  job->cancel = &cancel;
  job->check = true;  // with the default limits: five minutes to come back
  std::thread worker([job] { RunCommandJob(job); });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const auto cancelled = Clock::now();
  cancel = true;
  worker.join();
  EXPECT_LT(Clock::now() - cancelled, std::chrono::milliseconds(300));
  EXPECT_EQ(receiver.last, static_cast<int>(CommandResult::kSuccess));  // the reboot itself was done
  EXPECT_EQ(receiver.check.outcome, CheckOutcome::kCancelled);
  EXPECT_EQ(receiver.check.text, "not checked");
}

TEST(CheckSummaryText, CountsInOrder) {
  CheckCounts counts{};
  EXPECT_EQ(CheckSummary(counts), "");
  counts[static_cast<size_t>(CheckOutcome::kNone)] = 4;
  counts[static_cast<size_t>(CheckOutcome::kVerified)] = 3;
  counts[static_cast<size_t>(CheckOutcome::kNotBack)] = 1;
  EXPECT_EQ(CheckSummary(counts), "3 verified, 1 did not come back");
  counts[static_cast<size_t>(CheckOutcome::kUnchanged)] = 2;
  EXPECT_EQ(CheckSummary(counts), "3 verified, 1 did not come back, 2 kept the old firmware");
}

}  // namespace
}  // namespace orv::lab
