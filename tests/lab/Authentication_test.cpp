// A mixed site: cameras that want Basic, Digest MD5 or Digest SHA-256 (and the other
// Digest forms), each with its own account, and one whose password we do not have; from
// the core's batch jobs and from the command-line tool as a separate process. No request
// carries a password before the camera asks, and the Basic camera (plain HTTP) gets one only
// with the user's word.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "CommandResults.h"
#include "LabBatch.h"
#include "LabCameras.h"
#include "NetLab.h"
#include "TestReceiver.h"
#include "base/WorkerPool.h"
#include "discovery/DiscoveryEngine.h"
#include "model/DeviceCredentials.h"
#include "net/HttpClient.h"
#include "net/auth/HttpAuth.h"
#include "ops/CameraSession.h"
#include "ops/DeviceCommands.h"
#include "ops/DeviceQueries.h"

namespace orv::lab {
namespace {

constexpr int kNet = 9;

struct Site {
  const char* extra;
  const char* user;  // the camera's own account; nullptr: the default one
  const char* password;
  CommandResult result;  // of a reboot
};

// The mixed site of the field, in address order.
const Site kSite[] = {
    {"auth=basic", nullptr, nullptr, CommandResult::kSuccess},  // once the user allowed Basic
    {"auth=digest algorithm=MD5", "md5op", "md5-secret", CommandResult::kSuccess},
    {"auth=digest algorithm=SHA-256 nonce-uses=2", "shaop", "sha-secret", CommandResult::kSuccess},
    {"auth=digest algorithm=MD5", nullptr, nullptr, CommandResult::kUnauthorized},        // its password is not ours
    {"auth=both algorithm=MD5,SHA-256", "both", "both-secret", CommandResult::kSuccess},  // offers Basic too
    {"auth=digest algorithm=MD5-sess qop=none", "old", "old-secret", CommandResult::kSuccess},
    {"auth=digest algorithm=MD5,SHA-256-sess challenge=one-line", "sess", "sess-secret", CommandResult::kSuccess},
};
constexpr size_t kBasic = 0;
constexpr size_t kWrong = 3;
// The cameras that offer Digest, and the algorithm each is answered with: the strongest.
const std::pair<size_t, const char*> kDigestCameras[] = {{1, "MD5"},     {2, "SHA-256"},  {3, "MD5"},
                                                         {4, "SHA-256"}, {5, "MD5-sess"}, {6, "SHA-256-sess"}};

using Results = CommandResults;

class AuthLab : public ::testing::Test {
 protected:
  // Each test its own: cameras, credentials, authentication table.
  CameraSession session_;

  void SetUp() override {
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    session_.Credentials().SetDefault({"camadm", "orv4pw"});
    cameras_ = MakeCameras(kNet, static_cast<int>(std::size(kSite)), 20);
    for (size_t i = 0; i < cameras_.size(); ++i) {
      cameras_[i].port = 80;
      cameras_[i].extra = kSite[i].extra;
      if (kSite[i].user) cameras_[i].extra += std::string(" user=") + kSite[i].user + " password=" + kSite[i].password;
    }
    cameras_[kWrong].extra += " user=camadm password=theirs";
    std::string error;
    net_ = StartCameras(lab_, kNet, cameras_, &error);
    ASSERT_NE(net_, nullptr) << error;
  }

  void Discover(bool full) {
    DiscoveryEngine& engine = session_.Engine();
    ASSERT_TRUE(engine.StartDiscovery(0, 0, 0, full ? 1 : 0, 1, &receiver_));
    ASSERT_TRUE(WaitDiscoveryDone(engine, 20000));
    engine.StopDiscovery();
    ASSERT_EQ(receiver_.Records().size(), cameras_.size());
  }

  CameraRecord* Record(size_t i) { return const_cast<CameraRecord*>(FindByIp(receiver_.Records(), cameras_[i].ip)); }

  // One job of `kind` per camera, in address order, as a batch of the app does.
  std::map<std::string, CommandResult> RunBatch(CommandKind kind, Results& results, const void* data = nullptr,
                                                int32_t length = 0) {
    std::vector<CameraRecord*> cameras;
    for (size_t i = 0; i < cameras_.size(); ++i) cameras.push_back(Record(i));
    return RunLabBatch(session_, cameras, kind, results, data, length);
  }

  // The simulator's request lines of camera `i`, in the order received.
  std::vector<std::string> Requests(size_t i) {
    std::vector<std::string> out;
    for (const std::string& line : LogLines(net_->log_path, "http "))
      if (LogField(line, "camera") == cameras_[i].ip + ":80") out.push_back(line);
    return out;
  }

  // Every camera that offers Digest got no Authorization in its very first request, never
  // Basic, and was answered with its strongest algorithm.
  void ExpectNoBasicAfterTheChallenge() {
    for (const auto& [i, algorithm] : kDigestCameras) {
      const auto lines = Requests(i);
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(LogField(lines[0], "scheme"), "none");
      for (size_t k = 1; k < lines.size(); ++k) {
        EXPECT_EQ(LogField(lines[k], "scheme"), "Digest") << cameras_[i].extra << ": request " << k;
        EXPECT_NE(LogField(lines[k], "head").find(std::string("Authorization: Digest ") + algorithm + " ("),
                  std::string::npos)
            << lines[k];
      }
    }
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
  TestReceiver receiver_;
};

TEST_F(AuthLab, MixedSiteInOneBatchWithCredentialsPerCamera) {
  Discover(false);
  for (size_t i = 0; i < cameras_.size(); ++i)
    if (kSite[i].user) session_.Credentials().SetCamera(cameras_[i].MacText(), {kSite[i].user, kSite[i].password});

  // The Basic camera is asked, and gets no password until the user allows it.
  Results reboot;
  auto got = RunBatch(CommandKind::Reboot, reboot);
  for (size_t i = 0; i < cameras_.size(); ++i)
    EXPECT_EQ(got.at(cameras_[i].ip), i == kBasic ? CommandResult::kBasicRefused : kSite[i].result) << kSite[i].extra;
  ASSERT_EQ(Requests(kBasic).size(), 1u);
  EXPECT_EQ(LogField(Requests(kBasic)[0], "scheme"), "none");
  session_.Credentials().AllowPlainBasic(cameras_[kBasic].MacText(), true);

  // Later batches go straight to Digest; the SHA-256 camera's nonce expires on the way
  // (stale) and is renewed without a failure.
  for (int round = 0; round < 2; ++round) {
    Results again;
    got = RunBatch(CommandKind::FactoryReset, again);
    for (size_t i = 0; i < cameras_.size(); ++i)
      EXPECT_EQ(got.at(cameras_[i].ip), kSite[i].result) << kSite[i].extra << " round " << round;
  }
  bool stale_seen = false;
  for (const std::string& line : Requests(2)) stale_seen = stale_seen || LogField(line, "auth") == "stale";
  EXPECT_TRUE(stale_seen);

  const std::string command = "PSIA/System/deviceInfo";
  Results http;
  got = RunBatch(CommandKind::HttpCommand, http, command.c_str(), static_cast<int32_t>(command.size()));
  const auto logs = http.Logs();
  for (size_t i = 0; i < cameras_.size(); ++i) {
    EXPECT_EQ(got.at(cameras_[i].ip),
              kSite[i].result == CommandResult::kSuccess ? CommandResult::kHttpOk : CommandResult::kUnauthorized)
        << kSite[i].extra;
  }
  ExpectNoBasicAfterTheChallenge();
  EXPECT_EQ(logs.at(cameras_[kWrong].ip),
            cameras_[kWrong].ip + " : Unauthorized\r\n===============================\r\n\r\n");
  // The Basic camera, once allowed, was asked once more and then given Basic at once: one
  // request per command.
  const auto basic = Requests(kBasic);
  ASSERT_EQ(basic.size(), 5u);
  for (size_t k = 0; k < basic.size(); ++k) EXPECT_EQ(LogField(basic[k], "scheme"), k < 2 ? "none" : "Basic") << k;
}

TEST_F(AuthLab, FirmwareGoesOnceToADigestCameraAndNotAtAllWithAWrongPassword) {
  Discover(false);
  session_.Credentials().AllowPlainBasicForAll(true);
  for (size_t i = 0; i < cameras_.size(); ++i)
    if (kSite[i].user) session_.Credentials().SetCamera(cameras_[i].MacText(), {kSite[i].user, kSite[i].password});
  std::string image(300 * 1024, '\0');
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 7) ^ (i >> 9));
  Results results;
  const auto got = RunBatch(CommandKind::FirmwareUpdate, results, image.data(), static_cast<int32_t>(image.size()));
  for (size_t i = 0; i < cameras_.size(); ++i) {
    EXPECT_EQ(got.at(cameras_[i].ip), kSite[i].result) << kSite[i].extra;
    size_t images = 0;
    for (const std::string& line : Requests(i))
      if (LogField(line, "body") == std::to_string(image.size())) {
        ++images;
        EXPECT_EQ(LogField(line, "fnv"), Fnv1a64Hex(image));
        EXPECT_EQ(LogField(line, "auth"), "ok");
      }
    EXPECT_EQ(images, i == kWrong ? 0u : 1u) << kSite[i].extra;
  }
}

TEST_F(AuthLab, FullDiscoveryShowsUnauthorizedFirmware) {
  session_.Credentials().SetCamera(cameras_[1].MacText(), {kSite[1].user, kSite[1].password});
  Discover(true);
  // The Basic camera is not given the password without the user's word, and says why.
  EXPECT_EQ(Record(kBasic)->firmware_version, "Basic refused");
  EXPECT_EQ(Record(kBasic)->firmware_reason, kBasicRefusedReason);
  EXPECT_EQ(Record(1)->firmware_version, cameras_[1].firmware.c_str());
  EXPECT_EQ(Record(kWrong)->firmware_version, "Unauthorized");
  EXPECT_EQ(Record(kWrong)->firmware_date, "");
}

TEST_F(AuthLab, CliTakesCredentialsFromANetrcFileAndSaysUnauthorized) {
  const std::string netrc = lab_.TempPath("netrc");
  {
    std::ofstream out(netrc);
    for (size_t i = 0; i < cameras_.size(); ++i)
      if (kSite[i].user)
        out << "machine " << cameras_[i].ip << " login " << kSite[i].user << " password " << kSite[i].password << "\n";
  }
  std::string all;
  for (size_t i = 0; i < cameras_.size(); ++i) all += (i ? "," : "") + cameras_[i].ip;
  std::string out;
  // A file that others may read is refused before anything is sent.
  ASSERT_EQ(::chmod(netrc.c_str(), 0644), 0);
  EXPECT_EQ(RunProgram({ORVANDEL_CLI_PATH, "reboot", "--netrc-file", netrc, "--select", all, "--yes"}, &out), 2);
  EXPECT_TRUE(LogLines(net_->log_path, "http ").empty());
  ASSERT_EQ(::chmod(netrc.c_str(), 0600), 0);

  EXPECT_EQ(RunProgram({ORVANDEL_CLI_PATH, "reboot", "--netrc-file", netrc, "--select", all, "--yes"}, &out), 1);
  std::string expected;
  for (size_t i = 0; i < cameras_.size(); ++i)
    expected += cameras_[i].ip + "\t" +
                (i == kBasic                                  ? "Basic refused"
                 : kSite[i].result == CommandResult::kSuccess ? "Success"
                                                              : "Unauthorized") +
                "\n";
  EXPECT_EQ(out, expected);
  ExpectNoBasicAfterTheChallenge();
  // No password reaches the output or the simulator's log.
  const std::string log = ReadFileText(net_->log_path);
  for (const Site& s : kSite)
    if (s.password) {
      EXPECT_EQ(out.find(s.password), std::string::npos);
      EXPECT_EQ(log.find(s.password), std::string::npos);
    }

  // Only the cameras we have the password of, with ~/.netrc and the word for Basic: all
  // succeed, exit 0.
  std::string good;
  for (size_t i = 0; i < 3; ++i) good += (i ? "," : "") + cameras_[i].ip;
  const std::string home = lab_.TempPath("home");
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(::rename(netrc.c_str(), (home + "/.netrc").c_str()), 0);
  const char* saved_home = std::getenv("HOME");
  const std::string saved = saved_home ? saved_home : "";
  ::setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(RunProgram({ORVANDEL_CLI_PATH, "reset", "--netrc", "--allow-basic", "--select", good, "--yes"}, &out), 0)
      << out;

  // A full discovery shows the refusal in the firmware column and exits 1.
  EXPECT_EQ(RunProgram({ORVANDEL_CLI_PATH, "discover", "--full", "--tsv", "--netrc"}, &out), 1);
  if (saved_home)
    ::setenv("HOME", saved.c_str(), 1);
  else
    ::unsetenv("HOME");
  EXPECT_NE(out.find(cameras_[kWrong].ip + "\t"), std::string::npos) << out;
  EXPECT_NE(out.find("\tUnauthorized\t"), std::string::npos) << out;
  EXPECT_NE(out.find(cameras_[kBasic].ip + "\t"), std::string::npos) << out;
  EXPECT_NE(out.find("\tBasic refused\t"), std::string::npos) << out;
  EXPECT_NE(out.find("\t" + cameras_[2].firmware + "\t"), std::string::npos) << out;
}

}  // namespace
}  // namespace orv::lab
