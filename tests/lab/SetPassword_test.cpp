// A new password for vendor and ONVIF cameras, from orvandel-cli run as a separate process
// against simulated cameras that take it, refuse it or acknowledge it and keep the old one:
// each camera's result and check, the exit status, what the cameras answer to afterwards,
// the new netrc file of --generate, and that no password reaches a log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "CliProcess.h"
#include "LabCameras.h"
#include "NetLab.h"

namespace orv::lab {
namespace {

using Json = nlohmann::json;
constexpr int kNet = 53;
constexpr char kOld[] = "Old-Lab-pw53";
constexpr char kNew[] = "N3w &<pass> \"53\"";  // blanks, quotes and XML's own characters

struct Camera {
  const char* behaviour;
  const char* result;   // the command's result
  const char* outcome;  // the check's word; empty: no check ran
  bool takes;           // answers the new password afterwards (and only it)
};

const Camera kCameras[] = {
    {"", "Success", "verified", true},
    {"", "Success", "verified", true},
    {"password_change=refuse", "Fail", "", false},
    {"onvif=only", "Success", "verified", true},
    {"onvif=only", "Success", "verified", true},
    {"onvif=only password_change=ignore", "Success", "kept the old password", false},
};

class SetPasswordLab : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", kOld, 1);
    cameras_ = MakeCameras(kNet, static_cast<int>(std::size(kCameras)), 20);
    for (size_t i = 0; i < cameras_.size(); ++i) {
      cameras_[i].flags = 1;
      cameras_[i].port = 80;
      cameras_[i].extra = std::string("auth=digest user=camadm password=") + kOld + " " + kCameras[i].behaviour;
    }
    std::string error;
    net_ = StartCameras(lab_, kNet, cameras_, &error);
    ASSERT_NE(net_, nullptr) << error;
    log_ = std::string(TestStateDirectory()) + "/changes.log";
    std::remove(log_.c_str());
    password_file_ = lab_.TempPath("new-password");
    std::ofstream(password_file_) << kNew << "\n";
    ASSERT_EQ(::chmod(password_file_.c_str(), 0600), 0);
  }

  std::string All() const {
    std::string all;
    for (const LabCamera& c : cameras_) all += (all.empty() ? "" : ",") + c.ip;
    return all;
  }

  // What each camera answers to a request that needs its account, with `password` (or the
  // accounts of `netrc`), by address.
  std::map<std::string, std::string> Answers(const std::string& password, const std::string& netrc = {}) {
    ::setenv("ORVANDEL_PASSWORD", password.c_str(), 1);
    std::vector<std::string> args = {"http", "/PSIA/System/deviceInfo", "--select", All(), "--yes", "--json"};
    if (!netrc.empty()) args.insert(args.end(), {"--netrc-file", netrc});
    const CliRun run = RunCli(args);
    ::setenv("ORVANDEL_PASSWORD", kOld, 1);
    std::map<std::string, std::string> answers;
    // The answers themselves first, then the results as JSON.
    const size_t json = run.out.rfind("\n[\n");
    const Json rows = Json::parse(json == std::string::npos ? run.out : run.out.substr(json + 1), nullptr, false);
    EXPECT_TRUE(rows.is_array()) << run.out << run.err;
    if (!rows.is_array()) return answers;
    for (const Json& row : rows) answers[row.value("ip", "")] = row.value("result", "");
    return answers;
  }

  size_t SimulatorRequests() const { return LogLines(net_->log_path, "http camera=").size(); }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
  std::string log_;
  std::string password_file_;
};

TEST_F(SetPasswordLab, OnePasswordForSixCamerasIsCheckedCameraByCamera) {
  const CliRun run = RunCli({"set-password", "--user", "camadm", "--new-password-file", password_file_, "--select",
                             All(), "--yes", "--json", "--allow-basic"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;  // one refused, one kept the old password
  const Json rows = Json::parse(run.out, nullptr, false);
  ASSERT_TRUE(rows.is_array()) << run.out << run.err;
  ASSERT_EQ(rows.size(), cameras_.size()) << run.out;
  std::map<std::string, Json> by_ip;
  for (const Json& row : rows) by_ip[row.value("ip", "")] = row;
  for (size_t i = 0; i < cameras_.size(); ++i) {
    const Json& row = by_ip[cameras_[i].ip];
    EXPECT_EQ(row.value("result", ""), kCameras[i].result) << i << " " << row.dump();
    EXPECT_EQ(row.value("outcome", ""), kCameras[i].outcome) << i << " " << row.dump();
    if (*kCameras[i].outcome) {
      EXPECT_EQ(row.value("check", ""), std::string(kCameras[i].outcome) == "verified"
                                            ? "logged in with the new password"
                                            : kCameras[i].outcome)
          << i << " " << row.dump();
    }
  }
  EXPECT_NE(run.err.find("Check: 4 verified, 1 kept the old password"), std::string::npos) << run.err;

  // Those that took it answer the new password only; the others the old one only.
  const auto with_new = Answers(kNew);
  const auto with_old = Answers(kOld);
  for (size_t i = 0; i < cameras_.size(); ++i) {
    const std::string& ip = cameras_[i].ip;
    EXPECT_EQ(with_new.at(ip), kCameras[i].takes ? "HTTP Status OK (200)" : "Unauthorized") << ip;
    EXPECT_EQ(with_old.at(ip), kCameras[i].takes ? "Unauthorized" : "HTTP Status OK (200)") << ip;
  }

  // Who changed which camera's account, and never the secret: in the change log, and in the
  // simulator's log of what it was asked.
  const std::string changes = ReadFileText(log_);
  std::istringstream lines(changes);
  size_t records = 0;
  for (std::string line; std::getline(lines, line);) {
    const Json r = Json::parse(line, nullptr, false);
    if (r.value("action", "") != "set-password") continue;
    ++records;
    EXPECT_EQ(r.at("parameters"), Json({{"account", "camadm"}})) << line;
    EXPECT_FALSE(r.value("user", "").empty()) << line;
  }
  EXPECT_EQ(records, cameras_.size()) << changes;
  const std::string simulator = ReadFileText(net_->log_path);
  for (const std::string& text : {changes, simulator, run.out, run.err}) {
    EXPECT_EQ(text.find("N3w"), std::string::npos) << text;
    EXPECT_EQ(text.find("N3w &amp;"), std::string::npos);
  }
  const auto asked = LogLines(net_->log_path, "password-change ");
  ASSERT_EQ(asked.size(), cameras_.size()) << simulator;
  size_t changed = 0, refused = 0, ignored = 0;
  for (const std::string& l : asked) {
    EXPECT_EQ(LogField(l, "user"), "camadm") << l;
    changed += LogField(l, "result") == "changed";
    refused += LogField(l, "result") == "refused";
    ignored += LogField(l, "result") == "ignored";
  }
  EXPECT_EQ(changed, 4u);
  EXPECT_EQ(refused, 1u);
  EXPECT_EQ(ignored, 1u);
}

// --generate: a password of its own per camera, kept in a new netrc file (0600) that holds
// what works for every camera: the new passwords of those that took them, the old account of
// the others. A second run never writes over it, and sends nothing.
TEST_F(SetPasswordLab, GeneratedPasswordsGoIntoANewNetrcFile) {
  const std::string netrc = lab_.TempPath("rotated.netrc");
  const CliRun run = RunCli({"set-password", "--user", "camadm", "--generate", "--new-netrc", netrc, "--select", All(),
                             "--yes", "--allow-basic"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  struct stat info {};
  ASSERT_EQ(::stat(netrc.c_str(), &info), 0) << run.err;
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string text = ReadFileText(netrc);
  EXPECT_NE(run.err.find("4 of 6 cameras took their new password"), std::string::npos) << run.err;
  std::set<std::string> generated;
  std::istringstream entries(text);
  for (std::string line; std::getline(entries, line);) {
    if (line.rfind("machine ", 0) != 0) continue;
    const std::string password = line.substr(line.rfind(' ') + 1);
    if (password != kOld) generated.insert(password);
  }
  EXPECT_EQ(generated.size(), 4u) << text;  // distinct
  for (const std::string& p : generated) {
    EXPECT_EQ(p.size(), 20u) << p;
    EXPECT_EQ(ReadFileText(log_).find(p), std::string::npos);
    EXPECT_EQ(ReadFileText(net_->log_path).find(p), std::string::npos);
  }
  for (const auto& [ip, result] : Answers("not-the-password", netrc)) EXPECT_EQ(result, "HTTP Status OK (200)") << ip;
  for (size_t i = 0; i < cameras_.size(); ++i)
    EXPECT_EQ(Answers(kOld).at(cameras_[i].ip), kCameras[i].takes ? "Unauthorized" : "HTTP Status OK (200)");

  const size_t before = SimulatorRequests();
  const CliRun again = RunCli({"set-password", "--user", "camadm", "--generate", "--new-netrc", netrc, "--select",
                               All(), "--yes", "--allow-basic"});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
  EXPECT_EQ(ReadFileText(netrc), text);
  EXPECT_EQ(SimulatorRequests(), before);
}

// Bad input changes nothing, and is said before anything is sent (exit 2).
TEST_F(SetPasswordLab, BadInputSendsNothing) {
  const std::string empty = lab_.TempPath("empty-password");
  std::ofstream(empty) << "\n";
  ASSERT_EQ(::chmod(empty.c_str(), 0600), 0);
  ASSERT_EQ(::chmod(password_file_.c_str(), 0644), 0);
  const size_t before = SimulatorRequests();
  struct Bad {
    std::vector<std::string> args;
    const char* says;
  };
  const Bad kBad[] = {
      {{"--new-password-file", password_file_}, "group or others may read or change it; refused (chmod 600"},
      {{"--new-password-file", empty}, "the new password is empty"},
      {{"--new-password-file", lab_.TempPath("missing")}, "No such file or directory"},
      {{"--generate"}, "--generate needs --new-netrc FILE"},
      {{"--generate", "--new-netrc", password_file_}, "exists already"},
      {{"--new-password-file", password_file_, "--generate", "--new-netrc", lab_.TempPath("n")}, "needs one of"},
  };
  for (const Bad& b : kBad) {
    std::vector<std::string> args = {"set-password", "--user", "camadm", "--select", All(), "--yes"};
    args.insert(args.end(), b.args.begin(), b.args.end());
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, 2) << b.says << run.err;
    EXPECT_NE(run.err.find(b.says), std::string::npos) << run.err;
  }
  EXPECT_EQ(SimulatorRequests(), before) << ReadFileText(net_->log_path);
  EXPECT_TRUE(LogLines(net_->log_path, "password-change ").empty());

  // Over plain HTTP without the word for it: found, but sent nothing.
  ASSERT_EQ(::chmod(password_file_.c_str(), 0600), 0);
  const CliRun plain =
      RunCli({"set-password", "--user", "camadm", "--new-password-file", password_file_, "--select", All(), "--yes"});
  EXPECT_EQ(plain.status, 2) << plain.err;
  EXPECT_NE(plain.err.find("6 cameras are reached over plain HTTP"), std::string::npos) << plain.err;
  EXPECT_TRUE(LogLines(net_->log_path, "password-change ").empty());
  for (const auto& [ip, result] : Answers(kOld)) EXPECT_EQ(result, "HTTP Status OK (200)") << ip;
}

// A lab of 100 cameras (half of them ONVIF alone) takes generated passwords in one run, each
// checked; the time is the figure of the README.
TEST(SetPassword100Lab, HundredCamerasInOneRun) {
  ::setenv("ORVANDEL_USER", "camadm", 1);
  ::setenv("ORVANDEL_PASSWORD", kOld, 1);
  NetLab lab;
  std::vector<LabCamera> cameras = MakeCameras(54, 100, 10);
  for (size_t i = 0; i < cameras.size(); ++i) {
    cameras[i].flags = 1;
    cameras[i].port = 80;
    cameras[i].extra = std::string("auth=digest user=camadm password=") + kOld + (i % 2 ? " onvif=only" : "");
  }
  std::string error;
  NetLab::Network* net = StartCameras(lab, 54, cameras, &error);
  ASSERT_NE(net, nullptr) << error;
  const std::string netrc = lab.TempPath("hundred.netrc");
  const CliRun run = RunCli({"set-password", "--user", "camadm", "--generate", "--new-netrc", netrc, "--select", "all",
                             "--yes", "--allow-basic"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("100 of 100 cameras took their new password"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Check: 100 verified"), std::string::npos) << run.err;
  EXPECT_LT(run.elapsed_ms, 60000);
  std::printf("set-password of 100 cameras (discovery, change and check): %lld ms, peak RSS %ld KiB\n", run.elapsed_ms,
              run.max_rss_kb);
}

}  // namespace
}  // namespace orv::lab
