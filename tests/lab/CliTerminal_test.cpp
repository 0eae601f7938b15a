// orvandel-cli as a person at a terminal meets it, and as a script reads it: result lines as
// the cameras finish, what the checks wait for, the plan shown before the question, and a
// table that fits the terminal. The tool runs as a separate process on a pseudo-terminal.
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

// Display columns of a UTF-8 line: Hangul takes two, every other character one.
size_t Columns(const std::string& line) {
  size_t columns = 0;
  for (size_t i = 0; i < line.size();) {
    const auto c = static_cast<unsigned char>(line[i]);
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    columns += (len == 3 && c == 0xEA) || (len == 3 && c >= 0xEB && c <= 0xED) ? 2 : 1;  // U+AC00..U+D7A3
    i += len;
  }
  return columns;
}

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

// The discovery's table on an 80-column terminal fits it; --wide, a pipe and --tsv keep
// every column whatever the width.
TEST_F(CliTerminalLab, TableFitsTheTerminalOnlyThere) {
  auto cameras = MakeCameras(kNet, 8);
  cameras[2].name = "A name as long as the field";
  Start(cameras);
  const std::string all_headers =
      "IP +Name +Model +IP Mode +Http Port +MAC Address +Serial No +Firmware Ver +Firmware UpdateTime +Cmd Result +"
      "Found By +Clock";
  struct Case {
    std::vector<std::string> args;
    TerminalSetup setup;
    size_t fits;         // every line at most this wide; 0: no limit
    const char* header;  // the header line, as a pattern
  };
  const Case kCases[] = {
      {{"discover"}, {.columns = 80}, 80, "IP +Name +Model +MAC Address"},
      {{"discover"}, {.env = {"COLUMNS=60"}}, 60, "IP +Name +MAC Address"},
      {{"discover"}, {.columns = 120}, 120, nullptr},
      {{"discover", "--wide"}, {.columns = 80}, 0, all_headers.c_str()},
      {{"discover"}, {.columns = 80, .stdout_to_pipe = true}, 0, all_headers.c_str()},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.args.back() + " " + std::to_string(k.setup.columns) + (k.setup.stdout_to_pipe ? " pipe" : ""));
    const TerminalRun run = RunCliOnTerminal(k.args, k.setup);
    ASSERT_EQ(run.status, 0) << run.screen;
    std::string table = k.setup.stdout_to_pipe ? run.out : Lines(run.screen);
    table = table.substr(table.find("IP "));
    std::vector<std::string> lines;
    for (size_t pos = 0, end; (end = table.find('\n', pos)) != std::string::npos; pos = end + 1)
      lines.push_back(table.substr(pos, end - pos));
    ASSERT_EQ(lines.size(), 1 + cameras_.size()) << table;
    if (k.header) {
      EXPECT_TRUE(std::regex_match(lines[0], std::regex(k.header))) << lines[0];
    }
    size_t widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, Columns(line));
    if (k.fits) {
      EXPECT_LE(widest, k.fits) << table;
      EXPECT_GT(widest, k.fits * 2 / 3) << table;  // what fits stays
    } else {
      EXPECT_GT(widest, 80u) << table;
    }
    for (const LabCamera& c : cameras_) EXPECT_NE(table.find(c.ip + " "), std::string::npos) << table;
  }
}

}  // namespace
}  // namespace orv::lab
