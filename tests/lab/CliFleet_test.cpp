// orvandel-cli on a fleet, as a separate process against simulated cameras: firmware in
// waves, a selection read from a file or stdin, and two saved lists compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "CliLab.h"
#include "CliProcess.h"
#include "LabCameras.h"
#include "NetLab.h"

namespace orv::lab {
namespace {

constexpr int kNet = 14;

// Where the simulator serves a camera's web pages ("ADDR:PORT"; port 0 is served on 80).
std::string Served(const LabCamera& c) { return c.ip + ":" + std::to_string(c.port ? c.port : 80); }

class CliFleetLab : public CliLab {
 protected:
  CliFleetLab() : CliLab(kNet, "fleet") {}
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
  const std::string refused = "\"the camera refused the command or did not answer\"";
  const std::string stopped = "\"not started: the batch stopped after its failures\"";
  const std::string reasons[] = {"\"\"", refused, refused, stopped, stopped, stopped};
  std::string expected = "[";
  for (size_t i = 0; i < cameras_.size(); ++i)
    expected += std::string(i ? ",\n  " : "\n  ") + "{\"ip\": \"" + cameras_[i].ip + "\", \"result\": \"" + results[i] +
                "\", \"check\": \"\", \"outcome\": \"\", \"address\": \"" + cameras_[i].ip + "\", \"mac\": \"" +
                Upper(cameras_[i].MacText()) + "\", \"reason\": " + reasons[i] +
                ", \"changed\": " + (i == 0 ? "true" : "false") + "}";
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

// A site's inventory: the document a fleet's scripts merge (host, time, adapters, and the
// cameras exactly as --json lists them), which diff reads like a list.
TEST_F(CliFleetLab, InventoryDocumentOfTheSite) {
  Start(MakeCameras(kNet, 3));
  const std::string path = (dir_ / "site.json").string();
  const auto before = std::chrono::system_clock::now();
  const CliRun run = RunCli({"discover", "--inventory", path, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream file(path);
  const nlohmann::json doc = nlohmann::json::parse(file, nullptr, false);
  ASSERT_TRUE(doc.is_object()) << path;
  EXPECT_EQ(doc["format"], "orvandel-inventory");
  EXPECT_EQ(doc["version"], 1);
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  EXPECT_EQ(doc["host"], host);
  const std::string collected = doc["collected"];
  ASSERT_TRUE(std::regex_match(collected, std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ"))) << collected;
  std::tm tm{};
  ::strptime(collected.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
  const auto at = std::chrono::system_clock::from_time_t(::timegm(&tm));
  EXPECT_LE(std::chrono::abs(at - before), std::chrono::seconds(30)) << collected;
  bool lab_adapter = false;
  for (const auto& a : doc["adapters"])
    lab_adapter = lab_adapter || (a["address"].get<std::string>().rfind(SubnetAddress(kNet, 0).substr(0, 6), 0) == 0 &&
                                  a["mask"] == "255.255.255.0" && !a["name"].get<std::string>().empty());
  EXPECT_TRUE(lab_adapter) << doc["adapters"].dump();
  // The cameras are the array --json printed, member for member.
  EXPECT_EQ(doc["cameras"], nlohmann::json::parse(run.out)) << run.out;
  ASSERT_EQ(doc["cameras"].size(), 3u);
  const CliRun diff = RunCli({"diff", path, Write("list.json", run.out)});
  EXPECT_EQ(diff.status, 0) << diff.out << diff.err;

  // To stdout in place of the list; with an output format it says they contradict.
  const CliRun out = RunCli({"discover", "--inventory", "-"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(nlohmann::json::parse(out.out)["cameras"].size(), 3u) << out.out;
  EXPECT_EQ(RunCli({"discover", "--inventory", "-", "--tsv"}).status, 2);
}

// What scripts read of a command: every row has the same members, and reason says why a
// camera did not do as asked; a dry run judges the same selection, tells what each camera
// would get and sends nothing, without asking.
TEST_F(CliFleetLab, ResultMembersAndTheDryRun) {
  auto cameras = MakeCameras(kNet, 3);
  cameras[2].extra = "status=500";
  Start(cameras);
  const CliRun plan = RunCli({"reboot", "--select", "all", "--dry-run", "--json"});
  ASSERT_EQ(plan.status, 0) << plan.err;
  const nlohmann::json planned = nlohmann::json::parse(plan.out, nullptr, false);
  ASSERT_TRUE(planned.is_array()) << plan.out;
  ASSERT_EQ(planned.size(), 3u) << plan.out;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(planned[i]["ip"], cameras[i].ip);
    EXPECT_EQ(planned[i]["mac"], Upper(cameras[i].MacText()));
    EXPECT_EQ(planned[i]["action"], "reboot");
    EXPECT_EQ(planned[i]["url"],
              "http://" + cameras[i].ip +
                  (cameras[i].port && cameras[i].port != 80 ? ":" + std::to_string(cameras[i].port) : ""));
    EXPECT_EQ(planned[i]["send"], true);
    EXPECT_EQ(planned[i]["reason"], "");
  }
  EXPECT_NE(plan.err.find("dry run: 3 cameras selected; nothing was sent"), std::string::npos) << plan.err;
  EXPECT_TRUE(Reached("/PSIA/System/reboot").empty());
  // Each camera's own new address (the first plus k), as the batch would give it.
  const CliRun moves = RunCli({"set-ip", "--static", SubnetAddress(kNet, 150), "--mask", "255.255.255.0", "--gateway",
                               SubnetAddress(kNet, 1), "--select", "all", "--dry-run", "--json"});
  ASSERT_EQ(moves.status, 0) << moves.err;
  const nlohmann::json moved = nlohmann::json::parse(moves.out, nullptr, false);
  ASSERT_TRUE(moved.is_array() && moved.size() == 3u) << moves.out;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(moved[i]["parameters"]["addressing"], "static") << moved[i].dump();
    EXPECT_EQ(moved[i]["parameters"]["address"], SubnetAddress(kNet, 150 + static_cast<int>(i))) << moved[i].dump();
    EXPECT_EQ(moved[i]["parameters"]["gateway"], SubnetAddress(kNet, 1));
  }
  EXPECT_TRUE(LogLines(net_->log_path, "setip ").empty());

  // A new password never appears in a plan.
  const std::string secret = Write("new-password", "Sekr1t-Pl4n\n");
  std::filesystem::permissions(secret, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const CliRun password = RunCli({"set-password", "--user", "camadm", "--new-password-file", secret, "--select",
                                  cameras[0].ip, "--allow-basic", "--dry-run", "--json"});
  EXPECT_EQ(password.status, 0) << password.err;
  EXPECT_EQ((password.out + password.err).find("Sekr1t"), std::string::npos) << password.out;
  EXPECT_NE(password.out.find("\"user\": \"camadm\""), std::string::npos) << password.out;

  const CliRun run = RunCli({"reboot", "--select", "all", "--yes", "--json"});
  EXPECT_EQ(run.status, 1) << run.err;
  const nlohmann::json rows = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(rows.is_array() && rows.size() == 3u) << run.out;
  for (size_t i = 0; i < 3; ++i) {
    for (const char* key : {"ip", "mac", "address", "result", "check", "outcome", "reason", "changed"})
      EXPECT_TRUE(rows[i].contains(key)) << key << " in " << rows[i].dump();
    EXPECT_EQ(rows[i]["mac"], Upper(cameras[i].MacText()));
    EXPECT_EQ(rows[i]["address"], cameras[i].ip);
  }
  EXPECT_EQ(rows[0]["reason"], "");
  EXPECT_EQ(rows[0]["changed"], true);
  EXPECT_EQ(rows[2]["result"], "Fail");
  EXPECT_EQ(rows[2]["reason"], "the camera refused the command or did not answer");
  EXPECT_EQ(rows[2]["changed"], false);
}

}  // namespace
}  // namespace orv::lab
