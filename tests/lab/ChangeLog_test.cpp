// The change log as a user meets it: orvandel-cli run as a separate process against simulated
// cameras that want a password, then `orvandel-cli log` reading what it kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CliProcess.h"
#include "LabCameras.h"
#include "NetLab.h"
#include "ops/FirmwareImage.h"

namespace orv::lab {
namespace {

using Json = nlohmann::json;
constexpr int kNet = 51;
constexpr char kPassword[] = "Lab-Secr3t-51";

class ChangeLogLab : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", kPassword, 1);
    cameras_ = MakeCameras(kNet, 2);
    for (LabCamera& c : cameras_)
      c.extra = std::string("auth=digest user=camadm password=") + kPassword + " reboot=600";
    std::string error;
    net_ = StartCameras(lab_, kNet, cameras_, &error);
    ASSERT_NE(net_, nullptr) << error;
    log_ = std::string(TestStateDirectory()) + "/changes.log";
    std::remove(log_.c_str());  // each test's own lines only
  }

  std::vector<Json> Records() {
    std::vector<Json> records;
    std::istringstream lines(ReadFileText(log_));
    for (std::string line; std::getline(lines, line);) {
      records.push_back(Json::parse(line, nullptr, false));
      EXPECT_FALSE(records.back().is_discarded()) << line;
    }
    return records;
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
  std::string log_;
};

// A checked reboot of two cameras and a set-IP of one: one line per camera and change, with
// its MAC, address, action, result and check; the file is the user's alone and holds no
// password; `log` prints them, and nothing from a moment still to come.
TEST_F(ChangeLogLab, EveryChangeIsOneLineAndLogPrintsThem) {
  const LabCamera& a = cameras_[0];
  const LabCamera& b = cameras_[1];
  const CliRun reboot = RunCli({"reboot", "--select", a.ip + "," + b.ip, "--yes", "--verify", "--check-limit", "20"});
  ASSERT_EQ(reboot.status, 0) << reboot.err;
  const std::string moved_to = SubnetAddress(kNet, 201);
  const CliRun set_ip = RunCli({"set-ip", "--static", moved_to, "--mask", "255.255.255.0", "--gateway",
                                SubnetAddress(kNet, 1), "--select", a.ip, "--yes", "--verify", "--check-limit", "20"});
  ASSERT_EQ(set_ip.status, 0) << set_ip.err;
  EXPECT_EQ(reboot.err.find("change log"), std::string::npos) << reboot.err;

  struct stat info {};
  ASSERT_EQ(::stat(log_.c_str(), &info), 0) << log_;
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFileText(log_).find(kPassword), std::string::npos);

  const std::vector<Json> records = Records();
  ASSERT_EQ(records.size(), 3u) << ReadFileText(log_);
  // The reboots in the order the cameras ended, then the set-IP.
  const bool a_first = records[0].value("address", "") == a.ip;
  const LabCamera* order[] = {a_first ? &a : &b, a_first ? &b : &a, &a};
  for (size_t i = 0; i < records.size(); ++i) {
    const Json& r = records[i];
    EXPECT_EQ(r.value("mac", ""), order[i]->MacText()) << r.dump();
    EXPECT_EQ(r.value("address", ""), order[i]->ip) << r.dump();
    EXPECT_EQ(r.value("name", ""), order[i]->name) << r.dump();
    EXPECT_EQ(r.value("action", ""), i < 2 ? "reboot" : "set-ip") << r.dump();
    EXPECT_EQ(r.value("result", ""), "Success") << r.dump();
    EXPECT_EQ(r.value("check_outcome", ""), "verified") << r.dump();
    EXPECT_FALSE(r.value("check", "").empty()) << r.dump();
    EXPECT_FALSE(r.value("user", "").empty()) << r.dump();
  }
  EXPECT_EQ(records[2].at("parameters"), Json({{"addressing", "static"},
                                               {"address", moved_to},
                                               {"mask", "255.255.255.0"},
                                               {"gateway", SubnetAddress(kNet, 1)}}));

  const CliRun table = RunCli({"log"});
  ASSERT_EQ(table.status, 0) << table.err;
  std::istringstream rows(table.out);
  std::vector<std::string> lines;
  for (std::string row; std::getline(rows, row);) lines.push_back(row);
  ASSERT_EQ(lines.size(), 4u) << table.out;  // the header and three changes
  EXPECT_EQ(lines[0].rfind("TIME", 0), 0u) << table.out;
  for (size_t i = 0; i < records.size(); ++i) {
    const std::string& row = lines[i + 1];
    for (const std::string& cell :
         {records[i].value("time", ""), order[i]->ip, order[i]->MacText(), records[i].value("action", ""),
          std::string("Success"), records[i].value("check", "")})
      EXPECT_NE(row.find(cell), std::string::npos) << cell << " in " << row;
  }
  EXPECT_NE(lines[3].find("address=" + moved_to), std::string::npos) << lines[3];

  const CliRun json = RunCli({"log", "--json", "--since", "2d"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, ReadFileText(log_));
  const CliRun future = RunCli({"log", "--since", "2999-01-01"});
  EXPECT_EQ(future.status, 0) << future.err;
  EXPECT_EQ(future.out, "");
  EXPECT_EQ(future.err, "");
}

// A firmware upload keeps the image's size and SHA-256, never the image.
TEST_F(ChangeLogLab, FirmwareLineCarriesTheImagesDigest) {
  const std::string image_path = lab_.TempPath("image.bin");
  std::string image_text(150 * 1024, 'F');
  image_text += "the end of the image";
  std::ofstream(image_path, std::ios::binary) << image_text;
  const std::vector<uint8_t> image(image_text.begin(), image_text.end());
  const CliRun run = RunCli({"firmware", image_path, "--select", cameras_[1].ip, "--yes"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Json> records = Records();
  ASSERT_EQ(records.size(), 1u) << ReadFileText(log_);
  EXPECT_EQ(records[0].value("action", ""), "firmware");
  EXPECT_EQ(records[0].value("mac", ""), cameras_[1].MacText());
  EXPECT_EQ(records[0].at("parameters"),
            Json({{"image_size", image.size()}, {"image_sha256", FirmwareImageSha256(image)}}));
  const std::string text = ReadFileText(log_);
  EXPECT_EQ(text.find("the end of the image"), std::string::npos);
  EXPECT_EQ(text.find(kPassword), std::string::npos);
  EXPECT_EQ(records[0].value("check_outcome", "x"), "");  // not checked: into a pipe, without --verify
}

// No log yet prints nothing; a log that cannot be read says so (and which), status 1.
TEST_F(ChangeLogLab, MissingLogIsEmptyAndUnreadableOneIsAnError) {
  const CliRun missing = RunCli({"log"});
  EXPECT_EQ(missing.status, 0) << missing.err;
  EXPECT_EQ(missing.out + missing.err, "");
  ASSERT_EQ(::mkdir(log_.c_str(), 0700), 0);  // a folder where the file should be
  const CliRun folder = RunCli({"log"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "orvandel-cli: cannot read the change log " + log_ + ": not a regular file\n");
  ::rmdir(log_.c_str());
  const CliRun usage = RunCli({"log", "--since", "last week"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("--since takes"), std::string::npos) << usage.err;
}

}  // namespace
}  // namespace orv::lab
