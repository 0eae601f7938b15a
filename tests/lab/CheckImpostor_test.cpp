// The check after a command with impostors on the link: devices that answer discovery with
// a camera's MAC, naming their own address, the PC's loopback or the address a set-IP is
// waiting for. From the command-line tool run as a separate process: nothing the impostors
// say passes for the camera, no request (and no password) reaches them or the loopback,
// and a change not seen where the command put the camera is not verified.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <thread>

#include "LabCameras.h"
#include "NetLab.h"

namespace orv::lab {
namespace {

constexpr int kNet = 23;
constexpr int kLoopbackPort = 8081;

// A TCP listener on the PC's own loopback: a request that the check sends to an address an
// impostor named (127.0.0.1) arrives here.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kLoopbackPort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 16) == 0;
  }
  ~LoopbackListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ok() const { return ok_; }
  // The connections made to it so far.
  int Connections() {
    int count = 0;
    for (;;) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return count;
      ::close(c);
      ++count;
    }
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

// One command on one camera, and what its check must say.
struct Case {
  const char* label;
  const char* behaviour;          // the camera's simulator fields
  std::vector<std::string> args;  // the command and its options ("%I": the image)
  const char* check;              // the third column
  int status;
};

const std::string kTarget = SubnetAddress(kNet, 50);

const Case kCases[] = {
    {"FirmwareNeverBack", "reboot=600 back=no", {"firmware", "%I"}, "found at 10.61.23.120, not verified", 1},
    {"RebootNeverBack", "reboot=600 back=no", {"reboot"}, "found at 10.61.23.121, not verified", 1},
    {"SetIpNeverMoves",
     "move_delay=60000",
     {"set-ip", "--static", kTarget, "--mask", "255.255.255.0", "--gateway", SubnetAddress(kNet, 1)},
     "found at 10.61.23.122, not verified",
     1},
    // The camera itself comes back where it was: the impostors change nothing of that.
    {"RebootBack", "reboot=600", {"reboot"}, "back after N s", 0},
};

class CheckImpostorLab : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    cameras_ = MakeCameras(kNet, static_cast<int>(std::size(kCases)), 20);
    std::vector<LabCamera> all = cameras_;
    for (size_t i = 0; i < cameras_.size(); ++i) {
      cameras_[i].flags = 1;  // static: it comes back where it was
      cameras_[i].port = 80;
      cameras_[i].firmware = "3.1.9";
      cameras_[i].extra = kCases[i].behaviour;
      all[i] = cameras_[i];
      // Impostors with the camera's MAC: one at its own address (.12x), one naming the PC's
      // loopback (from .14x), and one naming the set-IP's target (from .16x).
      const int host = static_cast<int>(i);
      const std::string mac = cameras_[i].MacText();
      const std::pair<int, std::string> impostors[] = {
          {120 + host, ""},
          {140 + host, " claim=127.0.0.1 port=" + std::to_string(kLoopbackPort)},
          {160 + host, " claim=" + kTarget},
      };
      for (const auto& [at, fields] : impostors) {
        LabCamera impostor = cameras_[i];
        impostor.name = "impostor";
        impostor.serial = "IMP" + std::to_string(at);
        impostor.ip = SubnetAddress(kNet, at);
        impostor.firmware = "9.9.9";
        impostor.extra = "impostor=" + mac + fields;
        all.push_back(impostor);
      }
    }
    std::string error;
    net_ = StartCameras(lab_, kNet, all, &error);
    ASSERT_NE(net_, nullptr) << error;
    image_ = lab_.TempPath("image.bin");
    std::ofstream(image_) << std::string(64 * 1024, 'I');
  }

  // The requests the simulator's devices at `host` received.
  std::vector<std::string> RequestsTo(int host) const {
    std::vector<std::string> out;
    for (const std::string& line : LogLines(net_->log_path, "http "))
      if (LogField(line, "camera").rfind(SubnetAddress(kNet, host) + ":", 0) == 0) out.push_back(line);
    return out;
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
  std::string image_;
};

TEST_F(CheckImpostorLab, CliVerifiesNothingAnImpostorSays) {
  LoopbackListener loopback;
  ASSERT_TRUE(loopback.Ok());
  struct Outcome {
    int status = -1;
    std::string out, err;
  };
  std::vector<Outcome> outcomes(std::size(kCases));
  std::vector<std::thread> runs;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    runs.emplace_back([&, i] {
      std::vector<std::string> argv{ORVANDEL_CLI_PATH};
      for (const std::string& a : kCases[i].args) argv.push_back(a == "%I" ? image_ : a);
      for (const std::string& a : {std::string("--select"), cameras_[i].ip, std::string("--yes"),
                                   std::string("--verify"), std::string("--check-limit"), std::string("3")})
        argv.push_back(a);
      const std::string err_path = lab_.TempPath("stderr" + std::to_string(i) + ".txt");
      outcomes[i].status = RunProgram(argv, &outcomes[i].out, err_path);
      outcomes[i].err = ReadFileText(err_path);
    });
  }
  for (auto& t : runs) t.join();
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].label);
    const Outcome& o = outcomes[i];
    EXPECT_EQ(o.status, kCases[i].status) << o.out << o.err;
    EXPECT_EQ(std::regex_replace(o.out, std::regex("after [0-9]+ s"), "after N s"),
              cameras_[i].ip + "\tSuccess\t" + kCases[i].check + "\n")
        << o.err;
    if (kCases[i].status != 0) {
      EXPECT_NE(o.err.find("Check: 1 found elsewhere (not verified)\n"), std::string::npos) << o.err;
    }
  }
  // No request, and so no password, ever went to an impostor or to the PC's loopback.
  for (size_t i = 0; i < std::size(kCases); ++i)
    for (int host : {120, 140, 160}) {
      const auto lines = RequestsTo(host + static_cast<int>(i));
      EXPECT_TRUE(lines.empty()) << lines.front();
    }
  EXPECT_EQ(loopback.Connections(), 0);
  // The set-IP went to the camera's MAC and only the camera answered it.
  const auto setips = LogLines(net_->log_path, "setip ");
  ASSERT_EQ(setips.size(), 1u);
  EXPECT_NE(setips[0].find(" answer=ack answer=impostor answer=impostor answer=impostor"), std::string::npos)
      << setips[0];
}

// A MAC address that four devices claim (the camera and its impostors) selects none of
// them: the command is refused before anything is sent, naming every device it matches;
// the camera's own address or serial still selects the camera alone.
TEST_F(CheckImpostorLab, CliRefusesAnItemThatSeveralDevicesClaim) {
  const std::string mac = cameras_[0].MacText();
  std::string out;
  const std::string err_path = lab_.TempPath("ambiguous.txt");
  EXPECT_EQ(RunProgram({ORVANDEL_CLI_PATH, "reboot", "--select", mac, "--yes"}, &out, err_path), 2);
  const std::string err = ReadFileText(err_path);
  EXPECT_NE(err.find("--select item " + mac + " matches 4 devices"), std::string::npos) << err;
  // Each as its reply named it: the camera, the impostor at its own address, and the two
  // that name the PC's loopback and the set-IP's target.
  for (const std::string& ip : {cameras_[0].ip, SubnetAddress(kNet, 120), std::string("127.0.0.1"), kTarget})
    EXPECT_NE(err.find("  " + ip + " ("), std::string::npos) << ip << "\n" << err;
  EXPECT_NE(err.find("nothing was done"), std::string::npos) << err;
  EXPECT_EQ(out, "");
  for (int host : {120, 140, 160}) EXPECT_TRUE(RequestsTo(host).empty()) << host;
  const std::string camera_host = cameras_[0].ip.substr(cameras_[0].ip.rfind('.') + 1);
  EXPECT_TRUE(RequestsTo(std::stoi(camera_host)).empty());
  // Named by its serial number, the camera alone is rebooted.
  out.clear();
  EXPECT_EQ(RunProgram({ORVANDEL_CLI_PATH, "reboot", "--select", cameras_[0].serial, "--yes", "--no-verify"}, &out), 0);
  EXPECT_EQ(out, cameras_[0].ip + "\tSuccess\n");
  EXPECT_TRUE(RequestsTo(120).empty());
}

// An impostor at its own address that claims the camera's MAC: the link shows another MAC
// there, so the camera's own password never goes to it. A full discovery lists it, marked
// with the reason (JSON mac_check), and asks it nothing; a command named at it is refused.
TEST_F(CheckImpostorLab, ImpostorWhoseLinkMacIsAnotherGetsNothing) {
  const std::string netrc = lab_.TempPath("netrc");
  // The camera's account, kept by its MAC: what the impostor would get if anything went.
  std::ofstream(netrc) << "machine " << cameras_[3].MacText() << " login camadm password orv4pw\n";
  ASSERT_EQ(::chmod(netrc.c_str(), 0600), 0);
  const std::string impostor = SubnetAddress(kNet, 123);
  std::string out;
  EXPECT_EQ(RunProgram({ORVANDEL_CLI_PATH, "discover", "--full", "--json", "--netrc-file", netrc}, &out), 0) << out;
  const size_t at = out.find("\"ip_address\": \"" + impostor + "\"");
  ASSERT_NE(at, std::string::npos) << out;
  const std::string entry = out.substr(at, out.find('}', at) - at);
  EXPECT_NE(entry.find("\"mac_check\": \"answered by MAC "), std::string::npos) << entry;
  EXPECT_NE(entry.find(", not " + cameras_[3].MacText() + "\""), std::string::npos) << entry;
  // The camera itself was asked, and is not marked.
  const size_t own = out.find("\"ip_address\": \"" + cameras_[3].ip + "\"");
  ASSERT_NE(own, std::string::npos);
  EXPECT_EQ(out.substr(own, out.find('}', own) - own).find("mac_check"), std::string::npos);
  EXPECT_FALSE(RequestsTo(std::stoi(cameras_[3].ip.substr(cameras_[3].ip.rfind('.') + 1))).empty());

  out.clear();
  EXPECT_EQ(
      RunProgram({ORVANDEL_CLI_PATH, "reboot", "--netrc-file", netrc, "--select", impostor, "--yes", "--no-verify"},
                 &out),
      1);
  EXPECT_EQ(out, impostor + "\tMAC mismatch\n");
  EXPECT_TRUE(RequestsTo(123).empty()) << RequestsTo(123).front();
}

}  // namespace
}  // namespace orv::lab
