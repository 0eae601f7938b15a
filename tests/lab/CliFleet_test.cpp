// orvandel-cli on a fleet, as a separate process against simulated cameras: firmware in
// waves, a selection read from a file or stdin, and two saved lists compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "CliProcess.h"
#include "LabCameras.h"
#include "NetLab.h"

namespace orv::lab {
namespace {

constexpr int kNet = 14;

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), ::toupper);
  return text;
}

// Where the simulator serves a camera's web pages ("ADDR:PORT"; port 0 is served on 80).
std::string Served(const LabCamera& c) { return c.ip + ":" + std::to_string(c.port ? c.port : 80); }

class CliFleetLab : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    dir_ = std::filesystem::temp_directory_path() / ("orvandel-fleet-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  void Start(std::vector<LabCamera> cameras) {
    cameras_ = std::move(cameras);
    std::string error;
    net_ = StartCameras(lab_, kNet, cameras_, &error);
    ASSERT_NE(net_, nullptr) << error;
  }
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The cameras that got a request at `target`.
  std::set<std::string> Reached(const std::string& target) const {
    std::set<std::string> out;
    for (const std::string& line : LogLines(net_->log_path, "http "))
      if (LogField(line, "target") == target) out.insert(LogField(line, "camera"));
    return out;
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
  std::filesystem::path dir_;
};

// Six cameras in address order; three refuse the image (an error status). The first takes
// its time, so that the two quick failures come while it still uploads.
TEST_F(CliFleetLab, FirmwareInWavesStopsAfterTheFailuresAndSaysWhatWasNotStarted) {
  auto cameras = MakeCameras(kNet, 6);
  const char* behaviour[] = {"http=slow http_delay=1500", "status=500", "status=500", "", "", "status=500"};
  for (size_t i = 0; i < cameras.size(); ++i) cameras[i].extra = behaviour[i];
  Start(cameras);
  const std::string image = Write("camera-fw.bin", "abc");
  const CliRun run = RunCli(
      {"firmware", image, "--select", "all", "--max-parallel", "2", "--stop-after-failures", "2", "--yes", "--json"});
  EXPECT_EQ(run.status, 1) << run.err;
  // The image, told before anything is sent (the SHA-256 of "abc"), and the waves.
  EXPECT_NE(run.err.find("firmware: " + image +
                         ", 3 bytes, SHA-256 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("firmware: at most 2 uploads at a time; no new upload after 2 failures\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("firmware: stopped after 2 failures; 3 cameras not started\n"), std::string::npos) << run.err;
  const char* results[] = {"Success", "Fail", "Fail", "not started", "not started", "not started"};
  std::string expected = "[";
  for (size_t i = 0; i < cameras_.size(); ++i)
    expected += std::string(i ? ",\n  " : "\n  ") + "{\"ip\": \"" + cameras_[i].ip + "\", \"result\": \"" + results[i] +
                "\", \"mac\": \"" + Upper(cameras_[i].MacText()) + "\"}";
  EXPECT_EQ(run.out, expected + "\n]\n");
  // Not one byte of the image reached the cameras that were not started.
  EXPECT_EQ(Reached("/PSIA/System/updateFirmware"),
            (std::set<std::string>{Served(cameras_[0]), Served(cameras_[1]), Served(cameras_[2])}));

  // Without the options the upload goes to every camera at once, as it always did.
  const CliRun all = RunCli({"firmware", image, "--select", "all", "--yes"});
  EXPECT_EQ(all.status, 1) << all.err;
  EXPECT_EQ(all.err.find("not started"), std::string::npos) << all.err;
  EXPECT_EQ(all.out.find("not started"), std::string::npos) << all.out;
  EXPECT_EQ(Reached("/PSIA/System/updateFirmware").size(), 6u);
}

TEST_F(CliFleetLab, WaveOptionsAreCheckedBeforeAnythingIsSent) {
  Start(MakeCameras(kNet, 1));
  const std::string image = Write("camera-fw.bin", "abc");
  const std::vector<std::vector<std::string>> wrong = {
      {"firmware", image, "--select", "all", "--yes", "--max-parallel", "0"},
      {"firmware", image, "--select", "all", "--yes", "--stop-after-failures", "x"},
      {"firmware", image, "--select", "all", "--yes", "--max-parallel", "2", "--max-parallel", "3"},
      {"reboot", "--select", "all", "--yes", "--max-parallel", "2"},
  };
  for (const auto& args : wrong) {
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, 2) << args.back() << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_TRUE(LogLines(net_->log_path, "http ").empty());
}

// The items of a file or of stdin, one per line, with comments and blank lines; the rules of
// --select stay (an item that matches nothing: nothing is done).
TEST_F(CliFleetLab, SelectionFromAFileOrStdin) {
  Start(MakeCameras(kNet, 4));
  const std::string items = "# the north gate\n" + cameras_[1].ip + "\n\n  " + cameras_[3].MacText() + "  \n";
  const std::string file = Write("cameras.txt", items);
  const std::string expected = cameras_[1].ip + "\tSuccess\n" + cameras_[3].ip + "\tSuccess\n";
  const CliRun from_file = RunCli({"reboot", "--select", "@" + file, "--yes"});
  EXPECT_EQ(from_file.status, 0) << from_file.err;
  EXPECT_EQ(from_file.out, expected);
  const CliRun from_stdin = RunCli({"reboot", "--select", "@-", "--yes"}, &items);
  EXPECT_EQ(from_stdin.status, 0) << from_stdin.err;
  EXPECT_EQ(from_stdin.out, expected);
  EXPECT_EQ(Reached("/PSIA/System/reboot").size(), 2u);

  const struct {
    std::string text;
    std::string error;
  } bad[] = {
      {cameras_[1].ip + "\n10.61.14.300\n", "cameras.txt, line 2: "},
      {cameras_[1].ip + "," + cameras_[2].ip + "\n", "cameras.txt, line 1: one item per line, without commas"},
      {"# nothing\n\n", "has no item"},
      {cameras_[1].ip + "\n10.61.14.99\n", "no camera matches --select item 10.61.14.99"},
  };
  for (const auto& b : bad) {
    Write("cameras.txt", b.text);
    const CliRun run = RunCli({"reboot", "--select", "@" + file, "--yes"});
    EXPECT_EQ(run.status, 2) << b.text;
    EXPECT_NE(run.err.find(b.error), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  const CliRun no_yes = RunCli({"reboot", "--select", "@-"}, &items);
  EXPECT_EQ(no_yes.status, 2);
  EXPECT_NE(no_yes.err.find("--select @- reads the items from stdin: add --yes"), std::string::npos) << no_yes.err;
  EXPECT_EQ(RunCli({"reboot", "--select", "@" + (dir_ / "none.txt").string(), "--yes"}).status, 2);
  EXPECT_EQ(Reached("/PSIA/System/reboot").size(), 2u);  // none of these sent anything
}

// Two lists that discover wrote, before and after the site changed: one camera gone, one
// new, one moved, one with another name; exit 1, and 0 for a list against itself.
TEST_F(CliFleetLab, DiffOfTwoDiscoveries) {
  auto cameras = MakeCameras(kNet, 4);
  Start(cameras);
  const CliRun before = RunCli({"discover", "--json"});
  ASSERT_EQ(before.status, 0) << before.err;
  const std::string old_path = Write("old.json", before.out);

  auto changed = cameras;
  changed.erase(changed.begin());  // gone
  changed[0].ip = SubnetAddress(kNet, 60);
  changed[1].name = "renamed";
  LabCamera added = MakeCameras(kNet, 5)[4];
  changed.push_back(added);
  std::string error;
  ASSERT_TRUE(ServeCameras(lab_, *net_, changed, &error)) << error;
  const CliRun after = RunCli({"discover", "--json"});
  ASSERT_EQ(after.status, 0) << after.err;
  const std::string new_path = Write("new.json", after.out);

  const CliRun diff = RunCli({"diff", old_path, new_path});
  EXPECT_EQ(diff.status, 1) << diff.err;
  auto mac = [](const LabCamera& c) { return Upper(c.MacText()); };
  EXPECT_NE(diff.out.find("new      " + mac(added) + "  " + added.ip), std::string::npos) << diff.out;
  EXPECT_NE(diff.out.find("gone     " + mac(cameras[0]) + "  " + cameras[0].ip), std::string::npos) << diff.out;
  EXPECT_NE(diff.out.find("moved    " + mac(cameras[1]) + "  " + cameras[1].ip + " \u2192 " + changed[0].ip),
            std::string::npos)
      << diff.out;
  EXPECT_NE(diff.out.find("changed  " + mac(cameras[2]) + "  " + cameras[2].ip), std::string::npos) << diff.out;
  EXPECT_NE(diff.out.find("name \"" + cameras[2].name.substr(0, 16) + "\" \u2192 \"renamed\""), std::string::npos)
      << diff.out;
  EXPECT_NE(diff.out.find("1 new, 1 gone, 1 moved, 1 changed\n"), std::string::npos) << diff.out;

  const CliRun json = RunCli({"diff", old_path, new_path, "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out.rfind("{\n  \"equal\": false,\n", 0), 0u) << json.out;
  EXPECT_NE(json.out.find("\"old_ip_address\": \"" + cameras[1].ip + "\", \"new_ip_address\": \"" + changed[0].ip),
            std::string::npos)
      << json.out;

  const CliRun same = RunCli({"diff", new_path, new_path});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "no difference\n");

  // A damaged file: its name and line, and nothing compared.
  const std::string damaged = Write("damaged.json", before.out.substr(0, before.out.size() / 2));
  const CliRun bad = RunCli({"diff", old_path, damaged});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("orvandel-cli: " + damaged + ": line "), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("not valid JSON"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace orv::lab
