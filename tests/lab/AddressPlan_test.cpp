// Address plans as a user runs them: orvandel-cli set-ip --plan FILE, a separate process,
// against simulated cameras on a link where an address nobody holds stays silent. A plan is
// judged whole before anything is sent; one with a fault sends nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "CliProcess.h"
#include "LabCameras.h"
#include "NetLab.h"

namespace orv::lab {
namespace {

constexpr int kNet = 37;

class AddressPlanLab : public ::testing::Test {
 protected:
  void SetUp() override {
    cameras_ = MakeCameras(kNet, 4);
    for (LabCamera& c : cameras_) c.flags = 1;  // static
    // Found by WS-Discovery only: a broadcast discovery does not list it, but its address
    // answers on the link.
    cameras_[3].extra = "onvif=only";
    std::string error;
    net_ = StartCameras(lab_, kNet, cameras_, &error, {"--link-silent"});
    ASSERT_NE(net_, nullptr) << error;
  }

  std::string Plan(const std::string& text) {
    const std::string path = lab_.TempPath("plan.csv");
    std::ofstream(path) << text;
    return path;
  }
  std::string Row(size_t camera, int host) const {
    return cameras_[camera].MacText() + "," + SubnetAddress(kNet, host) + ",255.255.255.0," + SubnetAddress(kNet, 1) +
           "\n";
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
};

TEST_F(AddressPlanLab, APlanWithFaultsSendsNothingAndNamesEachRow) {
  // Each fault on a row of its own: a camera not found, an address twice, another listed
  // camera's address, an address that answers (the ONVIF camera's), one outside the subnet.
  const std::string plan = Plan(std::string("mac,address,mask,gateway\n") + Row(0, 60) +  // 2: ok
                                "02:00:00:00:99:99,dhcp,,\n" +                            // 3: not found
                                Row(1, 61) + Row(2, 61) +                                 // 4, 5: the same address
                                cameras_[0].MacText() + "," + cameras_[2].ip  // 6: another camera's (and cam 0 again)
                                + ",255.255.255.0," + SubnetAddress(kNet, 1) + "\n");
  const CliRun faulty = RunCli({"set-ip", "--plan", plan, "--protocol", "broadcast", "--yes"});
  EXPECT_EQ(faulty.status, 2) << faulty.err;
  for (const std::string& verdict :
       {std::string("line 2: ") + cameras_[0].MacText(),
        std::string("line 3: 02:00:00:00:99:99 \u2192 DHCP: no camera found with this MAC"),
        std::string("the address is also on line 5"), std::string("the address is also on line 4"),
        std::string("already used by ")})
    EXPECT_NE(faulty.err.find(verdict), std::string::npos) << verdict << "\n" << faulty.err;
  EXPECT_NE(faulty.err.find("rows have faults; nothing was sent"), std::string::npos) << faulty.err;
  EXPECT_EQ(faulty.out, "");
  EXPECT_TRUE(LogLines(net_->log_path, "setip ").empty());

  // The address of a device the discovery did not list answers on the link; one outside the
  // subnet of the camera's adapter would leave the PC's reach.
  const std::string elsewhere =
      Plan("mac,address,mask,gateway\n" + cameras_[0].MacText() + "," + cameras_[3].ip + ",255.255.255.0," +
           SubnetAddress(kNet, 1) + "\n" + cameras_[1].MacText() + ",10.62.0.5,255.255.255.0,10.62.0.1\n");
  const CliRun outside = RunCli({"set-ip", "--plan", elsewhere, "--protocol", "broadcast", "--yes"});
  EXPECT_EQ(outside.status, 2) << outside.err;
  EXPECT_NE(outside.err.find("line 2: " + cameras_[0].MacText()), std::string::npos) << outside.err;
  EXPECT_NE(outside.err.find("something answers at this address (MAC " + cameras_[3].MacText() + ")"),
            std::string::npos)
      << outside.err;
  EXPECT_NE(outside.err.find("line 3: " + cameras_[1].MacText()), std::string::npos) << outside.err;
  EXPECT_NE(outside.err.find("outside the subnet of adapter"), std::string::npos) << outside.err;
  EXPECT_TRUE(LogLines(net_->log_path, "setip ").empty());

  // A file that breaks the rules is refused with its line, before any discovery.
  const size_t discoveries = LogLines(net_->log_path, "discovery ").size();
  const CliRun broken = RunCli({"set-ip", "--plan", Plan("mac,address\n00:1A:2B,dhcp\n"), "--yes"});
  EXPECT_EQ(broken.status, 2);
  EXPECT_NE(broken.err.find("plan.csv: line 2: \"00:1A:2B\" is not a MAC address; nothing was sent"), std::string::npos)
      << broken.err;
  EXPECT_EQ(LogLines(net_->log_path, "discovery ").size(), discoveries);
}

TEST_F(AddressPlanLab, APlanWithoutFaultsIsOneCheckedBatch) {
  const std::string plan =
      Plan("serial,address,mask,gateway\n" + cameras_[0].serial + "," + SubnetAddress(kNet, 70) + ",255.255.255.0," +
           SubnetAddress(kNet, 1) + "\n" + cameras_[1].serial + ",dhcp,,\n" + cameras_[2].serial + "," +
           SubnetAddress(kNet, 72) + ",255.255.255.0," + SubnetAddress(kNet, 1) + "\n");
  const CliRun run =
      RunCli({"set-ip", "--plan", plan, "--protocol", "broadcast", "--yes", "--verify", "--check-limit", "30"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // Every row and its verdict came first; then each camera's result and what the check saw.
  for (size_t i : {0, 1, 2}) EXPECT_NE(run.err.find(cameras_[i].serial), std::string::npos) << run.err;
  const std::string out = std::regex_replace(run.out, std::regex("after [0-9]+ s"), "after N s");
  EXPECT_NE(out.find(cameras_[0].ip + "\tSuccess\tfound at " + SubnetAddress(kNet, 70) + " after N s"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(cameras_[2].ip + "\tSuccess\tfound at " + SubnetAddress(kNet, 72) + " after N s"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(cameras_[1].ip + "\tSuccess\t"), std::string::npos) << out;
  EXPECT_EQ(LogLines(net_->log_path, "setip ").size(), 3u);
}

// A plan that moves each of 100 cameras to a new address, applied in one checked run; the
// time is the figure of the README.
TEST(AddressPlan100Lab, HundredRowsInOneCheckedRun) {
  constexpr int kHundredNet = 39;
  NetLab lab;
  std::vector<LabCamera> cameras = MakeCameras(kHundredNet, 100, 10);
  for (LabCamera& c : cameras) c.flags = 1;
  std::string error;
  NetLab::Network* net = StartCameras(lab, kHundredNet, cameras, &error, {"--link-silent"});
  ASSERT_NE(net, nullptr) << error;
  std::string plan = "mac,address,mask,gateway\n";
  for (size_t k = 0; k < cameras.size(); ++k)
    plan += cameras[k].MacText() + "," + SubnetAddress(kHundredNet, 120 + static_cast<int>(k)) + ",255.255.255.0," +
            SubnetAddress(kHundredNet, 1) + "\n";
  const std::string path = lab.TempPath("hundred.csv");
  std::ofstream(path) << plan;
  const CliRun run =
      RunCli({"set-ip", "--plan", path, "--protocol", "broadcast", "--yes", "--verify", "--check-limit", "60"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Check: 100 verified"), std::string::npos) << run.err;
  EXPECT_EQ(LogLines(net->log_path, "setip ").size(), 100u);
  EXPECT_LT(run.elapsed_ms, 60000);
  std::printf("set-ip --plan of 100 rows (discovery, judging, change and check): %lld ms, peak RSS %ld KiB\n",
              run.elapsed_ms, run.max_rss_kb);
}

}  // namespace
}  // namespace orv::lab
