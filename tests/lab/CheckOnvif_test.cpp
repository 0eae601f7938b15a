// The check after a command on cameras found by ONVIF alone, from the command-line tool run
// as a separate process: each change is checked through the device service at the address
// where the command put the camera, and every step of a set-IP carries the camera's own
// account.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <thread>

#include "LabCameras.h"
#include "NetLab.h"

namespace orv::lab {
namespace {

constexpr int kNet = 24;

struct Case {
  const char* label;
  const char* behaviour;  // the camera's simulator fields
  std::vector<std::string> args;
  const char* check;  // the third column
  int status;
};

const Case kCases[] = {
    {"Reboot", "reboot=600", {"reboot"}, "back after N s", 0},
    {"Firmware", "reboot=600 fw_next=3.2.1", {"firmware", "%I"}, "3.1.9 \u2192 3.2.1", 0},
    // Its own account (from the netrc file), for the interface and the gateway alike.
    {"SetIpOwnAccount",
     "user=owner password=own%20pw",
     {"set-ip", "--static", SubnetAddress(kNet, 60), "--mask", "255.255.255.0", "--gateway", SubnetAddress(kNet, 1)},
     "found at 10.61.24.60 after N s",
     0},
    {"RebootNeverBack", "reboot=600 back=no", {"reboot"}, "did not come back", 1},
};

class CheckOnvifLab : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    cameras_ = MakeCameras(kNet, static_cast<int>(std::size(kCases)), 20);
    for (size_t i = 0; i < cameras_.size(); ++i) {
      cameras_[i].flags = 1;
      cameras_[i].port = 80;
      cameras_[i].firmware = "3.1.9";
      cameras_[i].extra = std::string("onvif=only ") + kCases[i].behaviour;
    }
    std::string error;
    net_ = StartCameras(lab_, kNet, cameras_, &error);
    ASSERT_NE(net_, nullptr) << error;
    image_ = lab_.TempPath("image.bin");
    std::ofstream(image_) << std::string(64 * 1024, 'I');
    netrc_ = lab_.TempPath("netrc");
    std::ofstream(netrc_) << "machine " << cameras_[2].ip << " login owner password \"own pw\"\n";
    ASSERT_EQ(::chmod(netrc_.c_str(), 0600), 0);
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
  std::string image_, netrc_;
};

TEST_F(CheckOnvifLab, CliChecksOnvifCamerasAtTheExpectedAddress) {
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
      for (const std::string& a : {std::string("--protocol"), std::string("onvif"), std::string("--netrc-file"), netrc_,
                                   std::string("--select"), cameras_[i].ip, std::string("--yes"),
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
  }
  // Every request of the set-IP carried the camera's own account, the gateway's too (sent to
  // the new address), and each was accepted.
  std::vector<std::string> actions;
  for (const std::string& line : LogLines(net_->log_path, "onvif ")) {
    const std::string action = LogField(line, "action");
    if (action != "tds:SetNetworkInterfaces" && action != "tds:SetNetworkDefaultGateway") continue;
    actions.push_back(action + " " + LogField(line, "camera") + " " + LogField(line, "auth") + " " +
                      LogField(line, "status"));
  }
  EXPECT_EQ(actions, (std::vector<std::string>{
                         "tds:SetNetworkInterfaces " + cameras_[2].ip + ":80 ok 200",
                         "tds:SetNetworkDefaultGateway " + SubnetAddress(kNet, 60) + ":80 ok 200",
                     }));
}

}  // namespace
}  // namespace orv::lab
