// The change log's records: the JSON line whatever a camera calls itself, what each action
// keeps (and never a secret), a batch's records through the session's recorder, a log
// that cannot be written, and orvandel-cli log's --since.
#include "ops/ChangeLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "HttpTestServer.h"
#include "LogCommand.h"
#include "base/Ipv4.h"
#include "export/TextSafety.h"
#include "ops/BatchRun.h"
#include "ops/CameraSession.h"
#include "ops/FirmwareImage.h"

namespace orv {
namespace {

using Json = nlohmann::json;
constexpr char kPassword[] = "pw-Sekr1t";

// Keeps every record and its line, as a test's own recorder.
class Kept : public ChangeRecorder {
 public:
  bool Record(const ChangeRecord& change, std::string&) override {
    std::lock_guard<std::mutex> lock(lock_);
    lines.push_back(ChangeLogLine(change));
    return true;
  }
  std::mutex lock_;
  std::vector<std::string> lines;
};

TEST(ChangeLog, EveryCameraTextMakesOneLineOfValidJson) {
  const std::string texts[] = {
      "Lobby",
      "say \"cheese\" \\ and \\\"",
      std::string("nul\0in the middle", 17),
      "\x1b[2J\r\nline two\ttab\x7f",
      "\xC2\x9B"
      "31m C1 CSI",
      "bad \xff\xfe utf-8 \xC0\xAF overlong \xED\xA0\x80 surrogate",
      "\xE2\x80\xAEgpj.exe",
      "\xEC\xA0\x95\xEB\xAC\xB8 \xEC\xB9\xB4\xEB\xA9\x94\xEB\x9D\xBC",  // 정문 카메라
  };
  for (const std::string& text : texts) {
    ChangeRecord change;
    change.time = "2027-01-03T17:54:30Z";
    change.name = text;
    change.mac = text;
    change.action = "reboot";
    change.parameters = {{"path", text}, {"image_size", "42", true}};
    change.check = text;
    const std::string line = ChangeLogLine(change);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), line.size() - 1) << EscapeForTerminal(text);
    for (unsigned char c : line.substr(0, line.size() - 1)) EXPECT_GE(c, 0x20) << EscapeForTerminal(text);
    const Json parsed = Json::parse(line, nullptr, false);  // strict: bad UTF-8 is an error
    ASSERT_FALSE(parsed.is_discarded()) << EscapeForTerminal(line);
    EXPECT_EQ(parsed.at("name"), ToValidUtf8(text));
    EXPECT_EQ(parsed.at("mac"), ToValidUtf8(text));
    EXPECT_EQ(parsed.at("check"), ToValidUtf8(text));
    EXPECT_EQ(parsed.at("parameters").at("path"), ToValidUtf8(text));
    EXPECT_EQ(parsed.at("parameters").at("image_size"), 42);
    // The journal gets no control character either.
    for (const std::string& field : ChangeJournalFields(change))
      for (unsigned char c : field) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << EscapeForTerminal(field);
  }
}

CameraRecordPtr Camera(uint16_t port, const char* mac, const char* name) {
  CameraRecordPtr r = CreateCameraRecord();
  r->origin = Origin::kUnicast;
  CopyText(r->ip_address, "127.0.0.1");
  CopyText(r->mac_text, mac);
  CopyText(r->name, name);
  r->http_port = port;
  return r;
}

struct ActionCase {
  CommandKind kind;
  const char* action;
  Json parameters;
};

// Each kind of batch through BatchRun, with the session's credentials set: one line per
// camera, what the action keeps, and the password nowhere (not even in a query of the
// typed HTTP command).
TEST(ChangeLog, ABatchRecordsEachCameraAndNoSecret) {
  test::HttpTestServer camera([](const test::Request&) { return test::Ok("<statusCode>1</statusCode>"); });
  ASSERT_TRUE(camera.ok());
  const std::vector<uint8_t> image(3000, 0x5a);
  const ActionCase cases[] = {
      {CommandKind::Reboot, "reboot", Json::object()},
      {CommandKind::FactoryReset, "factory-reset", Json::object()},
      {CommandKind::FirmwareUpdate, "firmware", {{"image_size", 3000}, {"image_sha256", FirmwareImageSha256(image)}}},
      {CommandKind::HttpCommand, "http", {{"path", "/cgi-bin/user.cgi"}}},
      {CommandKind::SetIp,
       "set-ip",
       {{"addressing", "static"}, {"address", "10.1.2.31"}, {"mask", "255.255.255.0"}, {"gateway", "10.1.2.1"}}},
  };
  for (const ActionCase& c : cases) {
    CameraSession session;
    session.Credentials().SetDefault({"camadm", kPassword});
    auto kept = std::make_unique<Kept>();
    Kept* lines = kept.get();
    session.SetChangeRecorder(std::move(kept));
    std::vector<CameraRecordPtr> cameras;
    cameras.push_back(Camera(camera.port(), "00:11:22:33:44:01", "One \"1\""));
    cameras.push_back(Camera(camera.port(), "00:11:22:33:44:02", "Two\n"));
    BatchPlan plan;
    plan.kind = c.kind;
    plan.firmware = image;
    plan.http_path = std::string("/cgi-bin/user.cgi?user=admin&pwd=") + kPassword + "#" + kPassword;
    plan.first_address = 0x0A01021E;  // 10.1.2.30
    plan.mask = HostToNet(0xFFFFFF00);
    plan.gateway = HostToNet(0x0A010201);
    BatchRun run(session, std::move(plan), nullptr);
    ASSERT_TRUE(run.Start({cameras[0].get(), cameras[1].get()}));
    ASSERT_TRUE(run.Wait(std::chrono::seconds(20)));
    EXPECT_EQ(run.Summary().change_log_error, "");
    ASSERT_EQ(lines->lines.size(), 2u) << c.action;
    for (const std::string& line : lines->lines) {
      EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
      const Json record = Json::parse(line);
      const size_t k = record.at("mac") == "00:11:22:33:44:01" ? 0 : 1;
      EXPECT_EQ(record.at("mac"), k == 0 ? "00:11:22:33:44:01" : "00:11:22:33:44:02") << line;
      EXPECT_EQ(record.at("address"), "127.0.0.1");
      EXPECT_EQ(record.at("action"), c.action);
      EXPECT_EQ(record.at("result"), ResultText(run.Outcome(k).result)) << line;
      EXPECT_EQ(record.at("check"), "");  // checking was off
      Json parameters = c.parameters;
      if (c.kind == CommandKind::SetIp) parameters["address"] = k == 0 ? "10.1.2.30" : "10.1.2.31";
      EXPECT_EQ(record.at("parameters"), parameters) << line;
      std::time_t time = 0;
      EXPECT_TRUE(cli::ParseLogTime(record.at("time"), time)) << line;
      EXPECT_LE(std::abs(static_cast<long long>(time - std::time(nullptr))), 60);
      EXPECT_FALSE(record.at("user").get<std::string>().empty());
    }
  }
}

// A log that cannot be written fails no camera, and the batch's end says why, once.
TEST(ChangeLog, AnUnwritableLogFailsNoCameraAndIsToldAtTheEnd) {
  const std::string blocker =
      std::filesystem::temp_directory_path() / ("orvandel-not-a-folder-" + std::to_string(::getpid()));
  std::ofstream(blocker) << "a file where the state folder should be";
  const char* before = std::getenv("ORVANDEL_STATE_DIR");
  const std::string saved = before ? before : "";
  ::setenv("ORVANDEL_STATE_DIR", (blocker + "/orvandel").c_str(), 1);
  test::HttpTestServer camera([](const test::Request&) { return test::Ok("<statusCode>1</statusCode>"); });
  ASSERT_TRUE(camera.ok());
  {
    CameraSession session;
    session.SetChangeRecorder(std::make_unique<StateChangeLog>());
    std::vector<CameraRecordPtr> cameras;
    cameras.push_back(Camera(camera.port(), "00:11:22:33:44:01", "A"));
    cameras.push_back(Camera(camera.port(), "00:11:22:33:44:02", "B"));
    BatchRun run(session, BatchPlan{}, nullptr);
    ASSERT_TRUE(run.Start({cameras[0].get(), cameras[1].get()}));
    ASSERT_TRUE(run.Wait(std::chrono::seconds(20)));
    const BatchSummary summary = run.Summary();
    EXPECT_EQ(summary.succeeded, 2u);
    EXPECT_NE(summary.change_log_error.find(blocker), std::string::npos) << summary.change_log_error;
  }
  if (before)
    ::setenv("ORVANDEL_STATE_DIR", saved.c_str(), 1);
  else
    ::unsetenv("ORVANDEL_STATE_DIR");
  std::filesystem::remove(blocker);
}

TEST(ChangeLog, SinceTakesDatesTimesAndSpans) {
  const std::time_t now = 1800000000;  // 2027-01-15T08:00:00Z
  struct Case {
    const char* text;
    bool ok;
    std::time_t since;  // 0: a local time, judged against mktime
  };
  const Case cases[] = {
      {"30m", true, now - 1800},
      {"12h", true, now - 43200},
      {"2d", true, now - 172800},
      {"2027-01-15T08:00:00Z", true, 1800000000},
      {"2027-01-15T17:00+09:00", true, 1800000000},
      {"2027-01-15 03:00:00-05:00", true, 1800000000},
      {"2027-01-15", true, 0},
      {"2027-02-30", false, 0},
      {"2027-01-15T24:00Z", false, 0},
      {"yesterday", false, 0},
      {"5w", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    std::time_t since = 0;
    std::string error;
    ASSERT_EQ(cli::ParseSince(c.text, now, since, error), c.ok) << c.text << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find("--since takes"), std::string::npos);
      continue;
    }
    if (c.since) {
      EXPECT_EQ(since, c.since) << c.text;
    } else {
      std::tm midnight{};
      midnight.tm_year = 127;
      midnight.tm_mday = 15;
      midnight.tm_isdst = -1;
      EXPECT_EQ(since, std::mktime(&midnight)) << c.text;
    }
  }
}

}  // namespace
}  // namespace orv
