// orvandel-cli as a person at a terminal meets it, and as a script reads it: result lines as
// the cameras finish, what the checks wait for, the plan shown before the question. The
// tool runs as a separate process on a pseudo-terminal.
#include "CliTerminal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "CliProcess.h"
#include "LabCameras.h"
#include "NetLab.h"

namespace orv::lab {
namespace {

constexpr int kNet = 31;

// The screen's lines, the terminal's \r\n as \n.
std::string Lines(const std::string& screen) { return std::regex_replace(screen, std::regex("\r\n"), "\n"); }

class CliTerminalLab : public ::testing::Test {
 protected:
  void Start(std::vector<LabCamera> cameras) {
    cameras_ = std::move(cameras);
    std::string error;
    net_ = StartCameras(lab_, kNet, cameras_, &error);
    ASSERT_NE(net_, nullptr) << error;
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
};

// A firmware batch whose first camera takes long to come back. On a terminal the quick
// one's line comes first, each as soon as its check ends, and stderr tells what is waited
// for instead of sitting at "100%"; into a pipe, and as JSON, the lines keep the
// selection's order and stderr has no waiting line.
TEST_F(CliTerminalLab, LinesInFinishOrderOnATerminalInSelectionOrderInAPipe) {
  auto cameras = MakeCameras(kNet, 2);
  cameras[0].extra = "reboot=5000 fw=3.1.9 fw_next=3.2.1";
  cameras[1].extra = "reboot=600 fw=3.1.9 fw_next=3.2.1";
  for (LabCamera& c : cameras) c.firmware = "3.1.9";
  Start(cameras);
  const std::string image = lab_.TempPath("image.bin");
  std::ofstream(image) << std::string(64 * 1024, 'I');
  const std::string& slow = cameras_[0].ip;
  const std::string& quick = cameras_[1].ip;
  const std::vector<std::string> args = {"firmware", image,      "--select",      "all",
                                         "--yes",    "--verify", "--check-limit", "30"};

  const TerminalRun terminal = RunCliOnTerminal(args, {.columns = 100});
  const std::string screen = terminal.screen;
  EXPECT_EQ(terminal.status, 0) << screen;
  const std::string line_end = "\t3.1.9 \u2192 3.2.1 (2024-01-15)\r\n";
  const size_t quick_at = screen.find(quick + "\tSuccess" + line_end);
  const size_t slow_at = screen.find(slow + "\tSuccess" + line_end);
  ASSERT_NE(quick_at, std::string::npos) << screen;
  ASSERT_NE(slow_at, std::string::npos) << screen;
  EXPECT_LT(quick_at, slow_at) << screen;
  // Both were awaited, then the slow one alone; the waiting line is gone before each line.
  EXPECT_NE(screen.find("waiting for 2 cameras to report the new firmware, "), std::string::npos) << screen;
  EXPECT_LT(screen.find("waiting for 2 cameras to report the new firmware, "), quick_at) << screen;
  EXPECT_LT(screen.find("waiting for 1 camera to report the new firmware, ", quick_at), slow_at) << screen;
  for (const size_t at : {quick_at, slow_at})
    EXPECT_TRUE(screen.compare(at - 2, 2, "\r\n") == 0 || screen.compare(at - 4, 4, "\r\x1b[K") == 0)
        << screen.substr(at < 40 ? 0 : at - 40, 40);

  // The simulator again as it was (the upload above changed the cameras' version).
  std::string error;
  ASSERT_TRUE(ServeCameras(lab_, *net_, cameras_, &error)) << error;
  const CliRun pipe = RunCli(args);
  EXPECT_EQ(pipe.status, 0) << pipe.err;
  EXPECT_EQ(pipe.out, slow + "\tSuccess\t3.1.9 \u2192 3.2.1 (2024-01-15)\n" + quick +
                          "\tSuccess\t3.1.9 \u2192 3.2.1 "
                          "(2024-01-15)\n");
  EXPECT_EQ(pipe.err.find("waiting for"), std::string::npos) << pipe.err;
  EXPECT_NE(pipe.err.find(quick + " 100%\n"), std::string::npos) << pipe.err;

  std::vector<std::string> json_args = args;
  json_args.emplace_back("--json");
  ASSERT_TRUE(ServeCameras(lab_, *net_, cameras_, &error)) << error;
  const TerminalRun json = RunCliOnTerminal(json_args, {.columns = 100});
  EXPECT_EQ(json.status, 0) << json.screen;
  const size_t json_slow = json.screen.find("{\"ip\": \"" + slow + "\"");
  ASSERT_NE(json_slow, std::string::npos) << json.screen;
  EXPECT_LT(json_slow, json.screen.find("{\"ip\": \"" + quick + "\"")) << json.screen;
}

// Without --yes the question comes after the plan, camera by camera; "n" sends nothing.
TEST_F(CliTerminalLab, ConfirmationShowsWhatEachCameraGets) {
  auto cameras = MakeCameras(kNet, 3);
  cameras[1].name = "";
  Start(cameras);
  const std::string a = cameras_[0].ip, b = cameras_[1].ip, c = cameras_[2].ip;
  const std::string a_who = cameras_[0].name + " (" + a + ")", c_who = cameras_[2].name + " (" + c + ")";
  const std::string gateway = SubnetAddress(kNet, 1);
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"set-ip", "--static", SubnetAddress(kNet, 201), "--mask", "255.255.255.0", "--gateway", gateway, "--select",
        "all"},
       "  " + a_who + " \u2192 " + SubnetAddress(kNet, 201) + "\n  " + b + " \u2192 " + SubnetAddress(kNet, 202) +
           "\n  " + c_who + " \u2192 " + SubnetAddress(kNet, 203) + "\nSubnet mask 255.255.255.0, gateway " + gateway +
           "\nChange the IP settings of 3 cameras? [y/N] "},
      {{"set-ip", "--dhcp", "--select", a + "," + c},
       "Addressing: DHCP\n  " + a_who + " \u2192 DHCP\n  " + c_who +
           " \u2192 DHCP\nChange the IP settings of 2 cameras? [y/N] "},
      {{"set-ip", "--apipa", "--select", b},
       "Addressing: APIPA (169.254.0.0/16)\n  " + b + " \u2192 APIPA\nChange the IP settings of 1 camera? [y/N] "},
      {{"reboot", "--select", c + "," + a}, "  " + a_who + "\n  " + c_who + "\nReboot 2 cameras? [y/N] "},
  };
  for (const auto& [args, plan] : cases) {
    const TerminalRun run = RunCliOnTerminal(args, {.columns = 100, .answer = "n"});
    const std::string screen = Lines(run.screen);
    EXPECT_EQ(run.status, 2) << screen;
    EXPECT_NE(screen.find("\n" + plan), std::string::npos) << screen;
    EXPECT_NE(screen.find("cancelled; nothing was sent"), std::string::npos) << screen;
  }
  EXPECT_TRUE(LogLines(net_->log_path, "setip ").empty());
  EXPECT_TRUE(LogLines(net_->log_path, "http ").empty());
}

}  // namespace
}  // namespace orv::lab
