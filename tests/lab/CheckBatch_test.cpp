// A firmware batch over five cameras with the check after it, from the command-line tool
// run as a separate process: two cameras behave, one never comes back from the reboot after
// its upload, one comes back at another address, one acknowledges the upload but keeps its
// old version.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>

#include "LabCameras.h"
#include "NetLab.h"

namespace orv::lab {
namespace {

using Clock = std::chrono::steady_clock;

struct BatchCamera {
  const char* extra;
  const char* check;  // the third column
};

const BatchCamera kBatch[] = {
    {"reboot=800 fw=3.1.9 fw_next=3.2.1", "3.1.9 \u2192 3.2.1 (2024-01-15)"},
    {"reboot=800 fw=3.1.9 fw_next=3.2.1 back=no", "did not come back"},
    {"reboot=800 fw=3.1.9 fw_next=3.2.1 reboot_ip=10.61.12.77", "3.1.9 \u2192 3.2.1 (2024-01-15) at 10.61.12.77"},
    {"reboot=800 fw=3.1.9 fw_next=3.2.1 fw_update=keep", "still 3.1.9"},
    {"reboot=800 fw=3.1.9 fw_next=3.2.1", "3.1.9 \u2192 3.2.1 (2024-01-15)"},
};

class CheckBatchLab : public ::testing::Test {
 protected:
  void SetUp() override {
    cameras_ = MakeCameras(12, static_cast<int>(std::size(kBatch)), 20);
    for (size_t i = 0; i < cameras_.size(); ++i) {
      cameras_[i].extra = kBatch[i].extra;
      cameras_[i].firmware = "3.1.9";
    }
    std::string error;
    net_ = StartCameras(lab_, 12, cameras_, &error);
    ASSERT_NE(net_, nullptr) << error;
    image_ = lab_.TempPath("image.bin");
    std::ofstream(image_) << std::string(200 * 1024, 'I');
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
  std::string image_;
};

TEST_F(CheckBatchLab, CliPrintsEveryChecksTextAndTheSummary) {
  std::string out;
  const std::string err_path = lab_.TempPath("stderr.txt");
  const auto start = Clock::now();
  const int status =
      RunProgram({ORVANDEL_CLI_PATH, "firmware", image_, "--select", "all", "--yes", "--verify", "--check-limit", "4"},
                 &out, err_path);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  const std::string err = ReadFileText(err_path);
  EXPECT_EQ(status, 1) << err;  // a check that failed fails the run
  std::string expected;
  for (size_t i = 0; i < cameras_.size(); ++i) expected += cameras_[i].ip + "\tSuccess\t" + kBatch[i].check + "\n";
  EXPECT_EQ(out, expected) << err;
  EXPECT_NE(err.find("Check: 3 verified, 1 did not come back, 1 kept the old firmware\n"), std::string::npos) << err;
  // Not on a terminal: one progress line per camera and step of ten percent, up to 100.
  for (const LabCamera& c : cameras_) EXPECT_NE(err.find(c.ip + " 100%\n"), std::string::npos) << err;
  // The checks ran side by side: the batch took about the limit of the one that never
  // came back (4 s), not the sum.
  EXPECT_LT(took, 9000);
  std::printf("firmware batch with checks: %lld ms\n", static_cast<long long>(took));
}

// The check's fields, and the camera's MAC last.
TEST_F(CheckBatchLab, CliJsonCarriesTheCheck) {
  std::string out;
  ASSERT_EQ(RunProgram({ORVANDEL_CLI_PATH, "reboot", "--select", cameras_[0].ip + "," + cameras_[2].ip, "--yes",
                        "--verify", "--json"},
                       &out),
            0);
  EXPECT_EQ(std::regex_replace(out, std::regex("after [0-9]+ s"), "after N s"),
            "[\n"
            "  {\"ip\": \"" +
                cameras_[0].ip +
                "\", \"result\": \"Success\", \"check\": \"back after N s\", \"outcome\": \"verified\", "
                "\"address\": \"" +
                cameras_[0].ip + "\", \"mac\": \"" + cameras_[0].MacText() +
                "\", \"reason\": \"\", \"changed\": true},\n"
                "  {\"ip\": \"" +
                cameras_[2].ip +
                "\", \"result\": \"Success\", \"check\": \"back at 10.61.12.77 after N s\", \"outcome\": "
                "\"verified\", \"address\": \"10.61.12.77\", \"mac\": \"" +
                cameras_[2].MacText() +
                "\", \"reason\": \"\", \"changed\": true}\n"
                "]\n");
}

TEST_F(CheckBatchLab, CliWithoutVerifyKeepsTwoColumns) {
  // Not on a terminal, verification is off unless asked for.
  std::string out;
  ASSERT_EQ(RunProgram({ORVANDEL_CLI_PATH, "reboot", "--select", cameras_[0].ip, "--yes"}, &out), 0);
  EXPECT_EQ(out, cameras_[0].ip + "\tSuccess\n");
}

}  // namespace
}  // namespace orv::lab
