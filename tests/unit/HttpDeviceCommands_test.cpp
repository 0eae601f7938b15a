#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <vector>

#include "HttpTestServer.h"
#include "base/Ipv4.h"
#include "net/auth/HttpAuth.h"
#include "ops/DeviceCommands.h"

namespace orv {
namespace {

using test::Answer;
using test::HttpTestServer;

// Records what the jobs post, in order.
class Recorder : public CommandReceiver, public CommandLogReceiver {
 public:
  void CommandStarted(const CameraRecord& camera) override {
    std::lock_guard<std::mutex> lock(lock_);
    events.push_back("started " + camera.ip_address + " id=" + std::to_string(camera.id));
  }
  void CommandFinished(const CameraRecord&, CommandResult result) override {
    std::lock_guard<std::mutex> lock(lock_);
    events.push_back("result " + ResultText(result));
  }
  void CommandLog(std::string log) override {
    std::lock_guard<std::mutex> lock(lock_);
    events.push_back("log");
    logs.push_back(std::move(log));
  }
  std::vector<std::string> events;
  std::vector<std::string> logs;

 private:
  std::mutex lock_;
};

CameraRecordPtr Camera(uint16_t port, Origin origin = Origin::kUnicast) {
  CameraRecordPtr r = CreateCameraRecord();
  r->origin = origin;
  CopyText(r->ip_address, "127.0.0.1");
  r->http_port = port;
  r->id = 7;
  return r;
}

CommandJob* Job(CommandKind kind, CameraRecord* camera, Recorder* recorder) {
  auto* job = new CommandJob;
  job->receiver = recorder;
  job->kind = kind;
  job->camera = *camera;  // the job's own copy
  // The account the job was made with; no authentication table: every camera is met for the
  // first time.
  job->credentials = DefaultDeviceCredentials();
  return job;
}

// "Cmd Result" says "Success" only when the change was seen, or nobody looked.
TEST(CommandRules, OutcomeTextSaysWhatTheCheckFound) {
  struct Case {
    CommandResult result;
    CheckOutcome check;  // kNone: no check ran
    const char* text;
    bool as_asked;
  };
  const Case cases[] = {
      {CommandResult::kSuccess, CheckOutcome::kNone, "Success", true},
      {CommandResult::kSuccess, CheckOutcome::kVerified, "Success", true},
      {CommandResult::kSuccess, CheckOutcome::kNotBack, "Success, did not come back", false},
      {CommandResult::kSuccess, CheckOutcome::kUnchanged, "Success, kept the old firmware", false},
      {CommandResult::kSuccess, CheckOutcome::kCancelled, "Success, not checked", false},
      {CommandResult::kFail, CheckOutcome::kNone, "Fail", false},
      {CommandResult::kUnauthorized, CheckOutcome::kNone, "Unauthorized", false},
      {CommandResult::kHttpOk, CheckOutcome::kNone, "HTTP Status OK (200)", true},
      {CommandResult::kNotAvailable, CheckOutcome::kNone, "Not Available", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CheckResult check;
    check.outcome = c.check;
    EXPECT_EQ(OutcomeText(c.result, &check), c.text);
    EXPECT_EQ(OutcomeAsAsked(c.result, &check), c.as_asked);
  }
  EXPECT_EQ(OutcomeText(CommandResult::kSuccess, nullptr), "Success");
  EXPECT_TRUE(OutcomeAsAsked(CommandResult::kSuccess, nullptr));
}

TEST(CommandRules, PsiaStatusCode) {
  const std::pair<std::string, bool> cases[] = {{"<ResponseStatus><statusCode>1</statusCode></ResponseStatus>", true},
                                                {"<statusCode>4</statusCode>", false},
                                                {"<statusCode> 1</statusCode>", false},
                                                {"<statusCode>1", false},
                                                {"</statusCode><statusCode>1</statusCode>", false},
                                                {"", false}};
  for (const auto& [body, ok] : cases) {
    EXPECT_EQ(PsiaStatusOk(true, body), ok) << body;
    EXPECT_FALSE(PsiaStatusOk(false, body)) << body;
  }
  EXPECT_TRUE(CgiAnswerOk(true, "result=OK\r\n"));
  EXPECT_FALSE(CgiAnswerOk(true, "ok"));
  EXPECT_FALSE(CgiAnswerOk(false, "OK"));
}

TEST(CommandRules, Urls) {
  CameraRecord r;
  CopyText(r.ip_address, "10.0.0.5");
  EXPECT_EQ(SetIpCgiUrl(r, Addressing::Static, ParseDottedNet("10.0.0.9"), ParseDottedNet("255.255.255.0"),
                        ParseDottedNet("10.0.0.1")),
            "http://10.0.0.5/cgi-bin/httpapi/system.cgi?svc=ipaddress&action=sets&addressingType=static"
            "&ipAddress=10.0.0.9&subnetMask=255.255.255.0&DefaultGateway=10.0.0.1");
  EXPECT_EQ(HttpCommandUrl(r, "/cgi-bin/x"), "http://10.0.0.5/cgi-bin/x");
  EXPECT_EQ(HttpCommandUrl(r, "cgi-bin/x"), "http://10.0.0.5/cgi-bin/x");
  // A space would end the request target and pass the rest off as the protocol version.
  EXPECT_EQ(HttpCommandUrl(r, "/a b HTTP/1.0"), "http://10.0.0.5/a%20b%20HTTP/1.0");
  r.http_port = 8080;
  EXPECT_EQ(HttpCommandUrl(r, ""), "http://10.0.0.5:8080/");
}

struct KindCase {
  const char* name;
  CommandKind kind;
  Addressing addressing;
  Answer answer;
  const char* method;
  std::string path;
  CommandResult result;
};

class CommandKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(CommandKindTest, SendsAndJudges) {
  const KindCase& c = GetParam();
  HttpTestServer server([&](const test::Request&) { return c.answer; });
  ASSERT_TRUE(server.ok());
  CameraRecordPtr camera = Camera(server.port());
  Recorder recorder;
  const std::string image(10000, 'F');
  CommandJob* job = Job(c.kind, camera.get(), &recorder);
  job->addressing = c.addressing;
  job->new_address = ParseDottedNet("127.0.0.9");
  job->new_mask = ParseDottedNet("255.0.0.0");
  job->new_gateway = ParseDottedNet("127.0.0.1");
  if (c.kind == CommandKind::FirmwareUpdate) {
    job->data = image.data();
    job->data_length = static_cast<int32_t>(image.size());
  }
  EXPECT_EQ(RunCommandJob(job), 0);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"started 127.0.0.1 id=7", "result " + ResultText(c.result)}));
  auto requests = server.requests();
  if (c.kind == CommandKind::FirmwareUpdate) {
    // A camera of unknown scheme is asked with a GET of the same path before the image goes.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].head.substr(0, requests[0].head.find(' ')), "GET");
    EXPECT_EQ(requests[0].Path(), c.path);
    EXPECT_EQ(requests[0].body, "");
    requests.erase(requests.begin());
  }
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].head.substr(0, requests[0].head.find(' ')), c.method);
  EXPECT_EQ(requests[0].Path(), c.path);
  EXPECT_EQ(requests[0].body, c.kind == CommandKind::FirmwareUpdate ? image : "");
}

const std::string kSetIpBase = "/cgi-bin/httpapi/system.cgi?svc=ipaddress&action=sets";
const std::string kReset = "/cgi-bin/httpapi/system.cgi?svc=factoryReset&action=exec";

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandKindTest,
    ::testing::Values(
        KindCase{"FirmwareOk", CommandKind::FirmwareUpdate, Addressing::Static, test::Ok("<statusCode>1</statusCode>"),
                 "PUT", "/PSIA/System/updateFirmware", CommandResult::kSuccess},
        KindCase{"FirmwareStatus4", CommandKind::FirmwareUpdate, Addressing::Static,
                 test::Ok("<statusCode>4</statusCode>"), "PUT", "/PSIA/System/updateFirmware", CommandResult::kFail},
        KindCase{"RebootOk", CommandKind::Reboot, Addressing::Static, test::Ok("<statusCode>1</statusCode>"), "PUT",
                 "/PSIA/System/reboot", CommandResult::kSuccess},
        KindCase{"Reboot401", CommandKind::Reboot, Addressing::Static, test::Status(401, "<statusCode>1</statusCode>"),
                 "PUT", "/PSIA/System/reboot", CommandResult::kUnauthorized},
        KindCase{"ResetOk", CommandKind::FactoryReset, Addressing::Static, test::Ok("OK"), "GET", kReset,
                 CommandResult::kSuccess},
        KindCase{"ResetLowerOk", CommandKind::FactoryReset, Addressing::Static, test::Ok("ok"), "GET", kReset,
                 CommandResult::kFail},
        // The answer's body arrives after its header block: the result must not depend on it.
        KindCase{"ResetSplitAnswer", CommandKind::FactoryReset, Addressing::Static,
                 Answer{{{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n"}, {"OK", 200}}, false}, "GET", kReset,
                 CommandResult::kSuccess},
        KindCase{
            "SetIpStatic", CommandKind::SetIp, Addressing::Static, test::Ok("OK"), "GET",
            kSetIpBase + "&addressingType=static&ipAddress=127.0.0.9&subnetMask=255.0.0.0&DefaultGateway=127.0.0.1",
            CommandResult::kSuccess},
        KindCase{"SetIpDhcp", CommandKind::SetIp, Addressing::Dhcp, test::Ok("OK"), "GET",
                 kSetIpBase + "&addressingType=dynamic&ipAddress=0.0.0.0&subnetMask=0.0.0.0&DefaultGateway=0.0.0.0",
                 CommandResult::kSuccess},
        KindCase{"SetIpApipaFails", CommandKind::SetIp, Addressing::Apipa, test::Ok("ERROR"), "GET",
                 kSetIpBase + "&addressingType=apipa&ipAddress=0.0.0.0&subnetMask=0.0.0.0&DefaultGateway=0.0.0.0",
                 CommandResult::kFail}),
    [](const ::testing::TestParamInfo<KindCase>& p) { return std::string(p.param.name); });

struct FreeCase {
  const char* name;
  std::string command;
  Answer answer;
  std::string path;
  CommandResult result;
  std::string log_after_address;
};

class FreeCommandTest : public ::testing::TestWithParam<FreeCase> {};

TEST_P(FreeCommandTest, LogsAndJudges) {
  const FreeCase& c = GetParam();
  HttpTestServer server([&](const test::Request&) { return c.answer; });
  ASSERT_TRUE(server.ok());
  CameraRecordPtr camera = Camera(server.port());
  Recorder recorder;
  CommandJob* job = Job(CommandKind::HttpCommand, camera.get(), &recorder);
  job->data = c.command.c_str();
  job->data_length = static_cast<int32_t>(c.command.size());
  job->log_receiver = &recorder;
  RunCommandJob(job);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"started 127.0.0.1 id=7", "log", "result " + ResultText(c.result)}));
  ASSERT_EQ(recorder.logs.size(), 1u);
  EXPECT_EQ(recorder.logs[0], "127.0.0.1" + c.log_after_address + "===============================\r\n\r\n");
  const auto requests = server.requests();
  if (c.path.empty()) {
    EXPECT_TRUE(requests.empty());
  } else {
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Path(), c.path);
  }
}

const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Length: ";

INSTANTIATE_TEST_SUITE_P(
    Cases, FreeCommandTest,
    ::testing::Values(FreeCase{"WithSlash", "/cgi-bin/x?a=b", test::Plain(kHead + "7\r\n\r\na\nb\r\nc\n"),
                               "/cgi-bin/x?a=b", CommandResult::kHttpOk,
                               " : Connected\r\n" + kHead + "7\r\n\r\na\r\nb\r\nc\r\n"},
                      FreeCase{"WithoutSlash", "cgi-bin/x", test::Plain(kHead + "0\r\n\r\n"), "/cgi-bin/x",
                               CommandResult::kHttpOk, " : Connected\r\n" + kHead + "0\r\n\r\n"},
                      FreeCase{"FailBody", "/x", test::Plain(kHead + "4\r\n\r\nfail"), "/x", CommandResult::kHttpFail,
                               " : Connected\r\n" + kHead + "4\r\n\r\nfail"},
                      FreeCase{"FailBodyWithLineEnd", "/x", test::Plain(kHead + "6\r\n\r\nFaIl\r\n"), "/x",
                               CommandResult::kHttpFail, " : Connected\r\n" + kHead + "6\r\n\r\nFaIl\r\n"},
                      FreeCase{"Status404", "/x", test::Status(404, "nope"), "/x", CommandResult::kNotAvailable,
                               " : Not Available (HTTP 404)\r\n"},
                      FreeCase{"Status500", "/x", test::Status(500, "broken"), "/x", CommandResult::kNotAvailable,
                               " : Not Available (HTTP 500)\r\n"},
                      FreeCase{"ForgedHeader", "/x HTTP/1.1\r\nHost: evil\r\n\r\nGET /y", test::Ok("OK"), "",
                               CommandResult::kNotAvailable, " : Not sent: the command holds a control character\r\n"},
                      FreeCase{"TabInPath", std::string("/x\ty"), test::Ok("OK"), "", CommandResult::kNotAvailable,
                               " : Not sent: the command holds a control character\r\n"}),
    [](const ::testing::TestParamInfo<FreeCase>& p) { return std::string(p.param.name); });

TEST(FreeCommand, CameraThatDoesNotAnswer) {
  CameraRecordPtr camera = Camera(1);  // nothing listens on port 1
  Recorder recorder;
  const std::string command = "/x";
  CommandJob* job = Job(CommandKind::HttpCommand, camera.get(), &recorder);
  job->data = command.c_str();
  job->log_receiver = &recorder;
  RunCommandJob(job);
  EXPECT_EQ(recorder.logs, std::vector<std::string>{"127.0.0.1 : Not Available (connection refused)\r\n"
                                                    "===============================\r\n\r\n"});
  EXPECT_EQ(recorder.events.back(), "result Not Available");
}

TEST(CommandJob, WithoutWindowPerformsAndReportsNothing) {
  HttpTestServer server([](const test::Request&) { return test::Ok("<statusCode>1</statusCode>"); });
  ASSERT_TRUE(server.ok());
  CameraRecordPtr camera = Camera(server.port());
  Recorder recorder;
  CommandJob* job = Job(CommandKind::Reboot, camera.get(), &recorder);
  job->receiver = nullptr;
  RunCommandJob(job);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(recorder.events.empty());
}

TEST(CommandJob, SetIpByDatagramWithoutAnswerChangesNothing) {
  // A camera found by broadcast: the datagram exchange from loopback gets no acknowledgement.
  CameraRecordPtr camera = Camera(80, Origin::kBroadcast);
  CopyText(camera->local_address, "127.0.0.1");
  CopyText(camera->ip_mode, "dhcp");
  Recorder recorder;
  CommandJob* job = Job(CommandKind::SetIp, camera.get(), &recorder);
  job->addressing = Addressing::Static;
  job->new_address = ParseDottedNet("127.0.0.9");
  RunCommandJob(job);
  EXPECT_EQ(recorder.events.back(), "result Fail");
  EXPECT_EQ(camera->ip_address, "127.0.0.1");
  EXPECT_EQ(camera->ip_mode, "dhcp");
}

}  // namespace
}  // namespace orv
