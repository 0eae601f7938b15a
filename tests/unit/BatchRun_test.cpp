// The batch run itself, against scripted HTTP peers on loopback: what each camera and the
// end report, and how a cancel or a destruction in the middle ends it.
#include "ops/BatchRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "HttpTestServer.h"
#include "net/auth/HttpAuth.h"
#include "ops/CameraSession.h"

namespace orv {
namespace {

using test::Answer;
using test::HttpTestServer;
using Clock = std::chrono::steady_clock;

// Every call, in arrival order, with the thread it came on.
class Journal : public BatchObserver {
 public:
  struct Event {
    std::string what;
    size_t index;
    int value;
    std::thread::id thread;
  };
  void CameraStarted(size_t index, CameraRecord*) override { Add("started", index, 0); }
  void CameraResult(size_t index, CameraRecord*, CommandResult result, const std::string&) override {
    Add("result", index, static_cast<int>(result));
  }
  void BatchEnded(const BatchSummary& summary) override {
    // Slow on purpose: Wait must not return before this call has.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::lock_guard<std::mutex> lock(lock_);
    summaries.push_back(summary);
    events.push_back({"ended", 0, 0, std::this_thread::get_id()});
  }
  size_t Count(const std::string& what) {
    std::lock_guard<std::mutex> lock(lock_);
    size_t n = 0;
    for (const Event& e : events) n += e.what == what ? 1 : 0;
    return n;
  }
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(lock_);
    return events;
  }
  std::vector<BatchSummary> Summaries() {
    std::lock_guard<std::mutex> lock(lock_);
    return summaries;
  }

 private:
  void Add(const char* what, size_t index, int value) {
    std::lock_guard<std::mutex> lock(lock_);
    events.push_back({what, index, value, std::this_thread::get_id()});
  }
  std::mutex lock_;
  std::vector<Event> events;
  std::vector<BatchSummary> summaries;
};

CameraRecordPtr Camera(uint16_t port) {
  CameraRecordPtr r = CreateCameraRecord();
  r->origin = Origin::kUnicast;
  CopyText(r->ip_address, "127.0.0.1");
  r->http_port = port;
  return r;
}

std::vector<CameraRecord*> Pointers(const std::vector<CameraRecordPtr>& cameras) {
  std::vector<CameraRecord*> out;
  for (const CameraRecordPtr& c : cameras) out.push_back(c.get());
  return out;
}

TEST(BatchRun, EachCameraReportsOnceAndTheEndComesOnceAfterThem) {
  CameraSession session;
  HttpTestServer ok([](const test::Request&) { return test::Ok("<statusCode>1</statusCode>"); });
  HttpTestServer refusing([](const test::Request&) { return test::Ok("<statusCode>4</statusCode>"); });
  HttpTestServer locked([](const test::Request&) { return test::Status(401, "<statusCode>1</statusCode>"); });
  ASSERT_TRUE(ok.ok() && refusing.ok() && locked.ok());
  // In this order: success, success, refused by the camera, unauthorized, nobody listening.
  std::vector<CameraRecordPtr> cameras;
  for (uint16_t port : {ok.port(), ok.port(), refusing.port(), locked.port(), uint16_t{1}})
    cameras.push_back(Camera(port));
  std::vector<CameraRecord*> selection = Pointers(cameras);
  selection.insert(selection.begin() + 1, nullptr);  // left out, and takes no place

  Journal journal;
  BatchPlan plan;
  plan.kind = CommandKind::Reboot;
  BatchRun run(session, std::move(plan), &journal);
  ASSERT_TRUE(run.Start(selection));
  ASSERT_EQ(run.Cameras(), Pointers(cameras));
  ASSERT_TRUE(run.Wait(std::chrono::seconds(20)));
  EXPECT_TRUE(run.Ended());
  EXPECT_EQ(run.Pending(), 0u);

  const auto events = journal.Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().what, "ended");  // returned before Wait did, after every result
  EXPECT_EQ(journal.Count("ended"), 1u);
  const CommandResult expected[] = {CommandResult::kSuccess, CommandResult::kSuccess, CommandResult::kFail,
                                    CommandResult::kUnauthorized, CommandResult::kFail};
  for (size_t i = 0; i < cameras.size(); ++i) {
    size_t started = 0, results = 0;
    for (const auto& e : events) {
      if (e.index != i || e.what == "ended") continue;
      if (e.what == "started") {
        EXPECT_EQ(results, 0u) << i;  // a job starts before it reports
        ++started;
      }
      if (e.what == "result") {
        ++results;
        EXPECT_EQ(e.value, static_cast<int>(expected[i])) << i;
      }
    }
    EXPECT_EQ(started, 1u) << i;
    EXPECT_EQ(results, 1u) << i;
    const BatchCameraOutcome outcome = run.Outcome(i);
    EXPECT_TRUE(outcome.reported);
    EXPECT_EQ(outcome.result, expected[i]);
    EXPECT_FALSE(outcome.check);  // checking was off
  }
  // No call comes on the owner's thread.
  for (const auto& e : events) EXPECT_NE(e.thread, std::this_thread::get_id()) << e.what;

  const auto summaries = journal.Summaries();
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].kind, CommandKind::Reboot);
  EXPECT_EQ(summaries[0].cameras, 5u);
  EXPECT_EQ(summaries[0].reported, 5u);
  EXPECT_EQ(summaries[0].succeeded, 2u);
  EXPECT_EQ(summaries[0].unauthorized, 1u);
  EXPECT_FALSE(summaries[0].cancelled);
  EXPECT_EQ(CheckSummary(summaries[0].checks), "");
}

TEST(BatchRun, NothingToRunStartsNothing) {
  CameraSession session;
  Journal journal;
  BatchRun run(session, BatchPlan{}, &journal);
  EXPECT_FALSE(run.Start({nullptr}));
  run.Wait();  // returns at once
  EXPECT_TRUE(journal.Events().empty());
}

// Cameras that take the request and never answer: 130 of them, so that two jobs wait in the
// queue behind the 128 workers when the cancel comes.
class SilentBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ok());
    for (int i = 0; i < 130; ++i) cameras_.push_back(Camera(server_.port()));
  }
  // Until every worker's camera has sent its request (the queued two have not begun).
  bool WaitForRequests(size_t count) {
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (server_.requests().size() < count && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server_.requests().size() >= count;
  }

  CameraSession session_;
  HttpTestServer server_{[](const test::Request&) { return Answer{{}, true, true}; }};
  std::vector<CameraRecordPtr> cameras_;
};

TEST_F(SilentBatch, CancelEndsEveryJobAtOnceAndTheBatchOnce) {
  Journal journal;
  BatchPlan plan;
  plan.kind = CommandKind::Reboot;
  BatchRun run(session_, std::move(plan), &journal);
  ASSERT_TRUE(run.Start(Pointers(cameras_)));
  ASSERT_TRUE(WaitForRequests(WorkerPool::kWorkerCount));
  EXPECT_FALSE(run.Ended());
  EXPECT_EQ(run.Pending(), cameras_.size());
  const auto cancelled = Clock::now();
  run.Cancel();
  ASSERT_TRUE(run.Wait(std::chrono::seconds(5)));
  EXPECT_LT(Clock::now() - cancelled, std::chrono::seconds(2));  // not the 30 s of a command
  EXPECT_EQ(journal.Count("started"), cameras_.size());
  EXPECT_EQ(journal.Count("result"), cameras_.size());
  EXPECT_EQ(journal.Count("ended"), 1u);
  for (size_t i = 0; i < cameras_.size(); ++i) EXPECT_EQ(run.Outcome(i).result, CommandResult::kFail) << i;
  const auto summaries = journal.Summaries();
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_TRUE(summaries[0].cancelled);
  EXPECT_EQ(summaries[0].succeeded, 0u);
}

TEST_F(SilentBatch, DestroyingARunningBatchCancelsAndJoinsIt) {
  Journal journal;
  auto run = std::make_unique<BatchRun>(session_, BatchPlan{}, &journal);
  ASSERT_TRUE(run->Start(Pointers(cameras_)));
  ASSERT_TRUE(WaitForRequests(WorkerPool::kWorkerCount));
  const auto destroyed = Clock::now();
  run.reset();
  EXPECT_LT(Clock::now() - destroyed, std::chrono::seconds(2));
  // Every camera has reported and the end has come, once, before the destructor returned.
  const size_t events = journal.Events().size();
  EXPECT_EQ(journal.Count("result"), cameras_.size());
  EXPECT_EQ(journal.Count("ended"), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(journal.Events().size(), events);  // and nothing after
}

// Waves, with a stand-in job: each camera's http_port says what it comes to (1: the command
// fails, 2: it succeeds and its check sees no change, else success), each job takes 100 ms,
// and the jobs running at once are counted.
std::atomic<int> wave_running{0};
std::atomic<int> wave_most{0};

int WaveJob(CommandJob* raw) {
  std::unique_ptr<CommandJob> job(raw);
  job->receiver->CommandStarted(job->camera);
  const int now = ++wave_running;
  for (int most = wave_most.load(); now > most && !wave_most.compare_exchange_weak(most, now);) {
  }
  // A failure comes soon and a success late, so that the order of the ends does not hang on
  // the scheduler: a failure is counted long before a job that runs beside it returns.
  std::this_thread::sleep_for(std::chrono::milliseconds(job->camera.http_port == 80 ? 300 : 20));
  --wave_running;
  CommandResult result = job->camera.http_port == 1 ? CommandResult::kFail : CommandResult::kSuccess;
  if (job->camera.http_port == 2) {
    CheckResult unchanged;
    unchanged.outcome = CheckOutcome::kUnchanged;
    unchanged.text = "still 3.1.9";
    job->receiver->CheckFinished(job->camera, unchanged);
  }
  job->receiver->CommandFinished(job->camera, result);
  return 0;
}

struct WaveCase {
  const char* what;
  size_t max_parallel;
  size_t stop_after;
  std::vector<uint16_t> ports;  // one camera each, in selection order
  int most_at_once;
  std::vector<size_t> not_started;
};

TEST(BatchRun, WavesStartAtMostSoManyAndNoneAfterTheFailureLimit) {
  const WaveCase cases[] = {
      {"as always: every job at once", 0, 0, {80, 1, 80, 1, 80, 1}, 6, {}},
      {"two at a time, never stopping", 2, 0, {1, 80, 1, 80, 1, 80}, 2, {}},
      // 0 and 1 run; 0 fails first, so 2 follows and is the second failure while 1 still
      // runs: 1 finishes, and 3, 4 and 5 never start.
      {"two at a time, stop after two", 2, 2, {1, 80, 1, 80, 1, 80}, 2, {3, 4, 5}},
      // A check that did not see the change is a failure too.
      {"one at a time, stop after one unseen change", 1, 1, {80, 2, 80, 80}, 1, {2, 3}},
      {"a limit never reached", 3, 4, {1, 80, 1, 80, 1, 80}, 3, {}},
  };
  for (const WaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    wave_most = 0;
    CameraSession session;
    std::vector<CameraRecordPtr> cameras;
    for (uint16_t port : c.ports) cameras.push_back(Camera(port));
    Journal journal;
    BatchPlan plan;
    plan.kind = CommandKind::FirmwareUpdate;
    plan.max_parallel = c.max_parallel;
    plan.stop_after_failures = c.stop_after;
    plan.job_body = &WaveJob;
    BatchRun run(session, std::move(plan), &journal);
    ASSERT_TRUE(run.Start(Pointers(cameras)));
    ASSERT_TRUE(run.Wait(std::chrono::seconds(20)));
    EXPECT_EQ(wave_most.load(), c.most_at_once);
    const auto events = journal.Events();
    size_t succeeded = 0;  // the commands that ran and succeeded (a change unseen included)
    for (size_t i = 0; i < cameras.size(); ++i) {
      const bool never = std::find(c.not_started.begin(), c.not_started.end(), i) != c.not_started.end();
      const size_t started = static_cast<size_t>(std::count_if(
          events.begin(), events.end(), [&](const auto& e) { return e.what == "started" && e.index == i; }));
      EXPECT_EQ(started, never ? 0u : 1u) << i;
      const BatchCameraOutcome outcome = run.Outcome(i);
      EXPECT_TRUE(outcome.reported) << i;
      EXPECT_EQ(outcome.result == CommandResult::kNotStarted, never) << i;
      if (!never && c.ports[i] != 1) ++succeeded;
    }
    EXPECT_EQ(ResultText(CommandResult::kNotStarted), "not started");
    const auto summaries = journal.Summaries();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].cameras, cameras.size());
    EXPECT_EQ(summaries[0].reported, cameras.size());
    EXPECT_EQ(summaries[0].not_started, c.not_started.size());
    EXPECT_EQ(summaries[0].stopped, !c.not_started.empty());
    EXPECT_EQ(summaries[0].succeeded, succeeded);
  }
}

}  // namespace
}  // namespace orv
