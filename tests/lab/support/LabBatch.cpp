#include "LabBatch.h"

#include <gtest/gtest.h>

#include <chrono>

#include "ops/BatchRun.h"

namespace orv::lab {
namespace {

// Hands each camera's log and result to the collector, on the batch's workers.
class Collect : public BatchObserver {
 public:
  explicit Collect(CommandResults& results) : results_(results) {}
  void CameraResult(size_t, CameraRecord* camera, CommandResult result, const std::string& log) override {
    if (!log.empty()) results_.CommandLog(log);
    results_.CommandFinished(*camera, result);
  }

 private:
  CommandResults& results_;
};

}  // namespace

std::map<std::string, CommandResult> RunLabBatch(CameraSession& session, const std::vector<CameraRecord*>& cameras,
                                                 CommandKind kind, CommandResults& results, const void* data,
                                                 int32_t length) {
  BatchPlan plan;
  plan.kind = kind;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (kind == CommandKind::FirmwareUpdate && bytes) plan.firmware.assign(bytes, bytes + length);
  // The text as a job reads it: up to its terminating zero.
  if (kind == CommandKind::HttpCommand && data) plan.http_path = static_cast<const char*>(data);
  Collect collect(results);
  BatchRun run(session, std::move(plan), &collect);
  EXPECT_TRUE(run.Start(cameras));
  EXPECT_TRUE(run.Wait(std::chrono::seconds(60)));
  return results.Wait(cameras.size());
}

}  // namespace orv::lab
