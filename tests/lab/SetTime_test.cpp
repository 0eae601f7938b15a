// The camera's clock as a user meets it: orvandel-cli run as a separate process against
// simulated vendor and ONVIF cameras whose clocks run ahead and behind, one that says OK to
// a new time and keeps its own, one that refuses it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "CliProcess.h"
#include "LabCameras.h"
#include "NetLab.h"

namespace orv::lab {
namespace {

using Json = nlohmann::json;
constexpr int kNet = 57;

class SetTimeLab : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ORVANDEL_USER", "timeadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "Clock-Lab-57", 1);
    cameras_ = MakeCameras(kNet, 4);
    const std::string account = " auth=digest user=timeadm password=Clock-Lab-57";
    cameras_[0].extra = "clock=7200" + account;                        // vendor, 2 h ahead
    cameras_[1].extra = "onvif=only clock=-90" + account;              // ONVIF, 90 s behind
    cameras_[2].extra = "clock=600 time=fixed" + account;              // says OK, keeps its clock
    cameras_[3].extra = "onvif=only clock=300 time=refuse" + account;  // refuses
    std::string error;
    net_ = StartCameras(lab_, kNet, cameras_, &error);
    ASSERT_NE(net_, nullptr) << error;
  }

  // Each camera's clock offset as discover --full --json tells it (by address); absent when
  // it told none.
  std::map<std::string, long long> Offsets() {
    const CliRun run = RunCli({"discover", "--full", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, long long> offsets;
    const Json cameras = Json::parse(run.out, nullptr, false);
    EXPECT_TRUE(cameras.is_array()) << run.out;
    if (!cameras.is_array()) return offsets;
    for (const Json& c : cameras)
      if (c.contains("clock_offset_s"))
        offsets[c["ip_address"].get<std::string>()] = c["clock_offset_s"].get<long long>();
    return offsets;
  }

  std::string Selection() const {
    std::string items;
    for (const LabCamera& c : cameras_) items += (items.empty() ? "" : ",") + c.ip;
    return items;
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
};

// A full discovery reads every clock (the vendor cameras' through /PSIA/System/time), and
// the table words it in its last column.
TEST_F(SetTimeLab, FullDiscoveryShowsEachClock) {
  std::map<std::string, long long> offsets = Offsets();
  const long long expected[] = {7200, -90, 600, 300};
  for (size_t i = 0; i < cameras_.size(); ++i) {
    ASSERT_EQ(offsets.count(cameras_[i].ip), 1u) << cameras_[i].ip;
    EXPECT_LE(std::llabs(offsets[cameras_[i].ip] - expected[i]), 2) << cameras_[i].ip;
  }
  const CliRun table = RunCli({"discover", "--full", "--wide"});
  ASSERT_EQ(table.status, 0) << table.err;
  const std::string header = table.out.substr(0, table.out.find('\n'));
  EXPECT_EQ(header.substr(header.size() - 5), "Clock") << header;
  EXPECT_NE(table.out.find("+2 h 00 min"), std::string::npos) << table.out;
  // 90 s behind, give or take the second the reading may take.
  EXPECT_TRUE(table.out.find("-1 min 30 s") != std::string::npos ||
              table.out.find("-1 min 29 s") != std::string::npos || table.out.find("-1 min 31 s") != std::string::npos)
      << table.out;
}

// From the PC: the settable cameras come in sync and their check says so; the one that said
// OK and kept its clock is caught by the check; the refusing one fails. A later discovery
// sees the new clocks.
TEST_F(SetTimeLab, FromPcBringsThemInSyncAndTheCheckCatchesTheOthers) {
  const CliRun run = RunCli({"set-time", "--from-pc", "--select", Selection(), "--yes", "--verify", "--json"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;  // not every camera did as asked
  const Json rows = Json::parse(run.out, nullptr, false);
  ASSERT_TRUE(rows.is_array()) << run.out;
  std::map<std::string, Json> by_ip;
  for (const Json& row : rows) by_ip[row["ip"].get<std::string>()] = row;
  for (int i : {0, 1}) {
    const Json& row = by_ip[cameras_[static_cast<size_t>(i)].ip];
    EXPECT_EQ(row["result"], "Success") << row;
    EXPECT_EQ(row["check"], "in sync") << row;
  }
  EXPECT_EQ(by_ip[cameras_[2].ip]["result"], "Success") << by_ip[cameras_[2].ip];
  EXPECT_EQ(by_ip[cameras_[2].ip]["check"].get<std::string>().rfind("clock +10 min", 0), 0u) << by_ip[cameras_[2].ip];
  EXPECT_EQ(by_ip[cameras_[3].ip]["result"], "Fail") << by_ip[cameras_[3].ip];

  std::map<std::string, long long> offsets = Offsets();
  EXPECT_LE(std::llabs(offsets[cameras_[0].ip]), 2);
  EXPECT_LE(std::llabs(offsets[cameras_[1].ip]), 2);
  EXPECT_LE(std::llabs(offsets[cameras_[2].ip] - 600), 2);
  EXPECT_LE(std::llabs(offsets[cameras_[3].ip] - 300), 2);
}

// NTP: the servers and the mode are read back; a server name that is none is refused
// before anything is sent, and nothing changes.
TEST_F(SetTimeLab, NtpServersAreReadBackAndABadNameSendsNothing) {
  const CliRun bad = RunCli({"set-time", "--ntp", "10.61.57.1,time_server!", "--select", "all", "--yes"});
  EXPECT_EQ(bad.status, 2) << bad.err;
  EXPECT_NE(bad.err.find("nothing was sent"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.out, "");
  const CliRun too_many =
      RunCli({"set-time", "--ntp", "a.example,b.example,c.example,d.example,e.example", "--select", "all", "--yes"});
  EXPECT_EQ(too_many.status, 2) << too_many.err;

  const std::string two = cameras_[0].ip + "," + cameras_[1].ip;
  const CliRun run =
      RunCli({"set-time", "--ntp", "10.61.57.1, pool.ntp.org", "--select", two, "--yes", "--verify", "--json"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const Json rows = Json::parse(run.out, nullptr, false);
  ASSERT_TRUE(rows.is_array()) << run.out;
  ASSERT_EQ(rows.size(), 2u) << run.out;
  for (const Json& row : rows) {
    EXPECT_EQ(row["result"], "Success") << row;
    EXPECT_EQ(row["check"], "NTP 10.61.57.1, pool.ntp.org") << row;
  }
  // The fixed camera says OK to NTP as well, and the check sees that it is not.
  const CliRun fixed = RunCli({"set-time", "--ntp", "pool.ntp.org", "--select", cameras_[2].ip, "--yes", "--verify"});
  EXPECT_EQ(fixed.status, 1) << fixed.out << fixed.err;
  EXPECT_NE(fixed.out.find("not in NTP mode"), std::string::npos) << fixed.out;
  // No clock moved by the refused runs.
  std::map<std::string, long long> offsets = Offsets();
  EXPECT_LE(std::llabs(offsets[cameras_[0].ip] - 7200), 2);
}

}  // namespace
}  // namespace orv::lab
