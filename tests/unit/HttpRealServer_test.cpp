// The client against a web server we did not write: Debian's lighttpd serving the camera
// resources through the small scripts in tests/lab/www, with Basic authorization or with
// Digest (mod_auth's htdigest backend, MD5 and SHA-256). Its CGI answers come chunked on a
// kept-alive connection; the PSIA picture is a JPEG file it serves as it is.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "RecordingReceiver.h"
#include "model/DeviceCredentials.h"
#include "net/HttpClient.h"
#include "net/auth/HttpAuth.h"
#include "ops/CameraSession.h"
#include "ops/DeviceCommands.h"
#include "ops/DeviceQueries.h"
#include "ops/Snapshots.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

const char* kLighttpd = "/usr/sbin/lighttpd";

// How the server asks for the credentials.
struct AuthCase {
  const char* name;
  const char* method;     // mod_auth's "method"
  const char* algorithm;  // its "algorithm" (Digest); the htdigest file's hash follows it
};

class RealServerTest : public ::testing::TestWithParam<AuthCase> {
 protected:
  void SetUp() override {
    if (!fs::exists(kLighttpd)) GTEST_SKIP() << "lighttpd is not installed";
    session_.Credentials().SetDefault({"stock1", "s3cret"});
    // Basic over plain HTTP with the user's word (the Basic server needs it; see below).
    session_.Credentials().AllowPlainBasicForAll(true);
    dir_ = fs::path(::testing::TempDir()) / ("orvandel-lighttpd-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // The source tree's own path: __FILE__ may be relative to the build directory (ccache).
    const fs::path www = fs::path(ORVANDEL_SOURCE_DIR) / "tests" / "lab" / "www";
    port_ = FreePort();
    const AuthCase& auth = GetParam();
    std::string backend;
    if (std::string(auth.method) == "basic") {
      std::ofstream(dir_ / "users") << "stock1:s3cret\n";
      backend = "auth.backend = \"plain\"\nauth.backend.plain.userfile = \"" + (dir_ / "users").string() + "\"\n";
    } else {
      // htdigest lines: user:realm:H(user:realm:password), the hash of the algorithm asked for.
      const DigestAlgorithm a =
          std::string(auth.algorithm) == "SHA-256" ? DigestAlgorithm::kSha256 : DigestAlgorithm::kMd5;
      std::ofstream(dir_ / "digest") << "stock1:camera:" << DigestHex(a, "stock1:camera:s3cret") << "\n";
      backend =
          "auth.backend = \"htdigest\"\nauth.backend.htdigest.userfile = \"" + (dir_ / "digest").string() + "\"\n";
    }
    std::string require = std::string("\"method\" => \"") + auth.method + "\", \"realm\" => \"camera\"";
    if (*auth.algorithm) require += std::string(", \"algorithm\" => \"") + auth.algorithm + "\"";
    std::ofstream(dir_ / "lighttpd.conf")
        << "server.document-root = \"" << www.string() << "\"\n"
        << "server.bind = \"127.0.0.1\"\nserver.port = " << port_ << "\n"
        << "server.errorlog = \"" << (dir_ / "error.log").string() << "\"\n"
        << "server.stream-response-body = 1\n"
        << "server.modules = (\"mod_auth\", \"mod_authn_file\", \"mod_cgi\")\n"
        << "cgi.assign = (\".cgi\" => \"/bin/sh\", \"/deviceInfo\" => \"/bin/sh\", \"/reboot\" => \"/bin/sh\", "
           "\"/updateFirmware\" => \"/bin/sh\")\n"
        << backend << "auth.require = (\"/\" => (" << require << ", \"require\" => \"valid-user\"))\n";
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string conf = (dir_ / "lighttpd.conf").string();
      ::execl(kLighttpd, kLighttpd, "-D", "-f", conf.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(pid_, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool up = false;
    while (!up && std::chrono::steady_clock::now() < deadline) {
      CHttpClient probe;
      up = probe.Connect("127.0.0.1", port_, 200);
      if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(up) << "lighttpd did not start; see " << (dir_ / "error.log");
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  static int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
  }
  CameraRecordPtr Camera() {
    CameraRecordPtr r = CreateCameraRecord();
    r->origin = Origin::kUnicast;
    r->probe_attempts = 1;
    r->full_info = 1;
    CopyText(r->ip_address, "127.0.0.1");
    r->http_port = static_cast<uint16_t>(port_);
    return r;
  }

  // The unicast probe of the server's address, reporting to `receiver`.
  void Probe(test::RecordingReceiver& receiver) {
    auto probe = new QueryJob;
    probe->queries = &session_.Queries();
    probe->receiver = &receiver;
    probe->camera = *Camera();
    RunUnicastProbe(probe);
  }

  // Each test its own (a new server, maybe on a port an earlier one used).
  CameraSession session_;
  fs::path dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

class Results : public CommandReceiver {
 public:
  void CommandStarted(const CameraRecord&) override {}
  void CommandFinished(const CameraRecord&, CommandResult r) override { results.push_back(r); }
  std::vector<CommandResult> results;
};

TEST_P(RealServerTest, QueriesAndCommands) {
  test::RecordingReceiver receiver;
  Probe(receiver);
  ASSERT_EQ(receiver.DeliveredCount(), 1u);
  CameraRecord& cam = *receiver.Delivered(0);
  EXPECT_EQ(cam.name, "Stock Server");
  EXPECT_EQ(cam.mac_text, "02:11:22:33:44:55");
  EXPECT_EQ(cam.firmware_version, "1.4.69");
  EXPECT_EQ(cam.ip_mode, "static");
  {
    CHttpClient client;
    client.SetCredentials(session_.Credentials().Default());
    client.SetAuthCache(&session_.Auth());
    ASSERT_TRUE(client.Perform(
        "http://127.0.0.1:" + std::to_string(port_) + "/cgi-bin/httpapi/system.cgi?svc=slowInfo&action=gets",
        REQUEST_GET, 1000, 1000, 0));
    EXPECT_NE(client.GetHeaderText().find("Transfer-Encoding: chunked"), std::string::npos) << client.GetHeaderText();
    EXPECT_EQ(client.GetBodyText(), "part=1\r\npart=2\r\n");
  }

  CopyText(cam.firmware_version, "");
  auto info = new QueryJob;
  info->queries = &session_.Queries();
  info->receiver = &receiver;
  info->camera = cam;
  RunFullInfoQuery(info);
  ASSERT_EQ(receiver.Updated().size(), 1u);
  ApplyCameraUpdate(cam, receiver.Updated()[0]);
  EXPECT_EQ(cam.firmware_version, "1.4.69");
  EXPECT_EQ(cam.firmware_date, "2023-01-01");

  Results results;
  const std::string image(300000, 'Z');
  const std::string command = "cgi-bin/httpapi/system.cgi?svc=unknown";
  for (CommandKind kind : {CommandKind::FirmwareUpdate, CommandKind::Reboot, CommandKind::FactoryReset,
                           CommandKind::SetIp, CommandKind::HttpCommand}) {
    auto job = new CommandJob;
    job->credentials = session_.Credentials().Default();
    job->auth_cache = &session_.Auth();
    job->receiver = &results;
    job->kind = kind;
    job->camera = cam;
    job->addressing = Addressing::Dhcp;
    if (kind == CommandKind::FirmwareUpdate) {
      job->data = image.data();
      job->data_length = static_cast<int32_t>(image.size());
    } else if (kind == CommandKind::HttpCommand) {
      job->data = command.c_str();
    }
    RunCommandJob(job);
  }
  // The free command's answer is FAIL.
  EXPECT_EQ(results.results,
            (std::vector<CommandResult>{CommandResult::kSuccess, CommandResult::kSuccess, CommandResult::kSuccess,
                                        CommandResult::kSuccess, CommandResult::kHttpFail}));

  CHttpClient client;
  client.SetCredentials(session_.Credentials().Default());
  client.SetAuthCache(&session_.Auth());
  client.SetBody(reinterpret_cast<const uint8_t*>(image.data()), static_cast<int32_t>(image.size()));
  ASSERT_TRUE(client.Perform("http://127.0.0.1:" + std::to_string(port_) + "/PSIA/System/updateFirmware", REQUEST_PUT,
                             1000, 5000, 0));
  EXPECT_NE(client.GetBodyText().find("<received>300000</received>"), std::string::npos) << client.GetBodyText();
}

TEST_P(RealServerTest, WrongPasswordIsRefused) {
  session_.Credentials().SetDefault({"stock1", "wrong!"});
  test::RecordingReceiver receiver;
  Probe(receiver);
  EXPECT_EQ(receiver.DeliveredCount(), 0u);
  CHttpClient client;
  client.SetCredentials(session_.Credentials().Default());
  // The server may hold a refusal back for a while (it slows password guessing).
  EXPECT_FALSE(client.Perform("http://127.0.0.1:" + std::to_string(port_) + "/PSIA/System/deviceInfo", REQUEST_GET,
                              1000, 10000, 0));
  EXPECT_EQ(client.GetStatusText(), "401");
  EXPECT_TRUE(client.Unauthorized());
  // A command says so; the image is not sent to a server that refuses us.
  CameraRecordPtr cam = Camera();
  Results results;
  const std::string image(300000, 'Z');
  for (CommandKind kind : {CommandKind::Reboot, CommandKind::FirmwareUpdate}) {
    auto job = new CommandJob;
    job->credentials = session_.Credentials().Default();
    job->auth_cache = &session_.Auth();
    job->receiver = &results;
    job->kind = kind;
    job->camera = *cam;
    job->data = image.data();
    job->data_length = static_cast<int32_t>(image.size());
    RunCommandJob(job);
  }
  EXPECT_EQ(results.results, (std::vector<CommandResult>{CommandResult::kUnauthorized, CommandResult::kUnauthorized}));
}

// Without the user's word a server that offers only Basic over plain HTTP gets no password:
// the probe finds nothing and a command says "Basic refused". Digest needs no such word.
TEST_P(RealServerTest, BasicOverPlainHttpWaitsForTheUsersWord) {
  session_.Credentials().AllowPlainBasicForAll(false);
  const bool basic = std::string(GetParam().method) == "basic";
  test::RecordingReceiver receiver;
  Probe(receiver);
  ASSERT_EQ(receiver.DeliveredCount(), 1u);
  // The Basic server, told no password, is listed by its address alone, saying why.
  EXPECT_EQ(receiver.Delivered(0)->firmware_version, basic ? "Basic refused" : "1.4.69");
  EXPECT_EQ(receiver.Delivered(0)->name, basic ? "" : "Stock Server");
  CHttpClient client;
  client.SetCredentials(session_.Credentials().Default());
  EXPECT_EQ(client.Perform("http://127.0.0.1:" + std::to_string(port_) + "/PSIA/System/deviceInfo", REQUEST_GET, 1000,
                           1000, 0),
            !basic);
  EXPECT_EQ(client.BasicRefused(), basic);
  EXPECT_FALSE(client.Unauthorized());
  Results results;
  auto job = new CommandJob;
  job->credentials = session_.Credentials().Default();
  job->auth_cache = &session_.Auth();
  job->receiver = &results;
  job->kind = CommandKind::Reboot;
  job->camera = *Camera();
  RunCommandJob(job);
  EXPECT_EQ(results.results,
            std::vector<CommandResult>{basic ? CommandResult::kBasicRefused : CommandResult::kSuccess});
}

// The PSIA picture, a JPEG file behind the server's authentication, fetched byte for byte;
// with a wrong password it is refused, and a camera without the picture has none.
TEST_P(RealServerTest, SnapshotOfThePsiaPicture) {
  std::ifstream in(fs::path(ORVANDEL_SOURCE_DIR) / "tests/lab/www/PSIA/Streaming/channels/1/picture", std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(file.size(), 1000u);
  const CameraRecordPtr camera = Camera();
  const Snapshot got =
      FetchSnapshot(MakeTarget(*camera, session_.Credentials().For(*camera), &session_.Auth(), nullptr));
  ASSERT_EQ(got.status, SnapshotStatus::kImage) << got.reason;
  EXPECT_EQ(got.image, file);
  EXPECT_EQ(SnapshotImageProblem(got.image), "");
  EXPECT_EQ(got.uri, "http://127.0.0.1:" + std::to_string(port_) + "/PSIA/Streaming/channels/1/picture");

  AuthCache fresh;
  const Snapshot refused = FetchSnapshot(MakeTarget(*camera, {"stock1", "wrong", true}, &fresh, nullptr));
  EXPECT_EQ(refused.status, SnapshotStatus::kUnauthorized) << refused.reason;
  EXPECT_TRUE(refused.image.empty());
}

INSTANTIATE_TEST_SUITE_P(Auth, RealServerTest,
                         ::testing::Values(AuthCase{"Basic", "basic", ""}, AuthCase{"DigestMd5", "digest", "MD5"},
                                           AuthCase{"DigestSha256", "digest", "SHA-256"}),
                         [](const ::testing::TestParamInfo<AuthCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace orv
