// One session: a discovery runs while a batch and the check after its command still work on
// a camera of the discovery before. The batch keeps its record and ends as usual; the new
// discovery lists the cameras afresh.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "LabCameras.h"
#include "NetLab.h"
#include "TestReceiver.h"
#include "ops/BatchRun.h"
#include "ops/CameraSession.h"

namespace orv::lab {
namespace {

using Clock = std::chrono::steady_clock;

// Puts what a discovery finds into the session's list, as the windows and the CLI do.
class SessionReceiver final : public DiscoveryReceiver {
 public:
  explicit SessionReceiver(CameraList& cameras) : cameras_(cameras) {}
  bool IsNewCamera(const CameraRecord& record) override { return !cameras_.Contains(record); }
  CameraId DeliverCamera(CameraRecordPtr record) override { return cameras_.Add(std::move(record)); }
  void CameraUpdated(const CameraUpdate&) override {}
  void PassStarted(int) override {}

 private:
  CameraList& cameras_;
};

class CheckWatch final : public BatchObserver {
 public:
  void CheckStarted(size_t, CameraRecord*, CommandResult) override { checking = true; }
  std::atomic<bool> checking{false};
};

TEST(SessionLab, DiscoveryRunsWhileABatchChecksAndTheBatchKeepsItsCamera) {
  NetLab lab;
  std::vector<LabCamera> cameras = MakeCameras(13, 3, 20);
  cameras[0].extra = "reboot=300 back=no";  // its check waits for it until cancelled
  std::string error;
  ASSERT_NE(StartCameras(lab, 13, cameras, &error, {"--user", "camadm", "--password", "orv4pw"}), nullptr) << error;

  CameraSession session;
  session.Credentials().SetDefault({"camadm", "orv4pw"});
  SessionReceiver receiver(session.Cameras());
  auto discover = [&] {
    ASSERT_TRUE(session.Engine().StartDiscovery(0, 0, 0, 0, 1, &receiver));
    ASSERT_TRUE(WaitDiscoveryDone(session.Engine(), 10000));
    session.Engine().StopDiscovery();
  };
  discover();
  ASSERT_EQ(session.Cameras().Count(), cameras.size());
  CameraRecord* rebooted = nullptr;
  for (CameraRecord* r : session.Cameras().Records())
    if (cameras[0].ip == r->ip_address) rebooted = r;
  ASSERT_NE(rebooted, nullptr);
  const CameraId id = rebooted->id;

  BatchPlan plan;
  plan.kind = CommandKind::Reboot;
  plan.check = true;
  plan.check_limits.down_grace_ms = 1500;
  plan.check_limits.back_limit_ms = 120000;
  plan.check_limits.probe_interval_ms = 150;
  plan.check_limits.probe_limit_ms = 500;
  plan.check_limits.discovery_listen_ms = 300;
  CheckWatch watch;
  BatchRun run(session, plan, &watch);
  ASSERT_TRUE(run.Start({rebooted}));
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (!watch.checking && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(watch.checking) << "the check did not begin";

  // A new discovery while the check waits: the list is emptied and filled again.
  session.Cameras().Clear();
  const auto began = Clock::now();
  discover();
  EXPECT_LT(Clock::now() - began, std::chrono::seconds(5));
  EXPECT_FALSE(run.Ended());
  EXPECT_EQ(session.Cameras().Count(), cameras.size() - 1);  // the rebooted one is silent
  EXPECT_EQ(session.Cameras().Find(id), nullptr);
  // The batch's record outlived the list's reference to it, whole.
  ASSERT_EQ(run.Cameras().size(), 1u);
  EXPECT_EQ(run.Cameras()[0]->id, id);
  EXPECT_EQ(cameras[0].ip, run.Cameras()[0]->ip_address);

  // Stopping the checks ends the batch at once with what is known: the reboot was taken,
  // its check did not finish.
  run.StopChecks();
  ASSERT_TRUE(run.Wait(std::chrono::seconds(5)));
  const BatchCameraOutcome outcome = run.Outcome(0);
  EXPECT_TRUE(outcome.reported);
  EXPECT_EQ(outcome.result, CommandResult::kSuccess);
  ASSERT_TRUE(outcome.check.has_value());
  EXPECT_EQ(outcome.check->outcome, CheckOutcome::kCancelled);
  EXPECT_EQ(OutcomeText(outcome.result, &*outcome.check), "Success, not checked");
  EXPECT_FALSE(run.Summary().cancelled);
}

}  // namespace
}  // namespace orv::lab
