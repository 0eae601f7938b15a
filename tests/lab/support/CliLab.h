#pragma once
// The fixture of the lab tests that run orvandel-cli as a separate process against simulated
// cameras: the cameras' default account in the environment (the CLI's defaults come from
// it), a scratch folder of the test's own, the cameras on one lab network, and which of
// them got a request at a path. Each test class names its network and its folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "LabCameras.h"
#include "NetLab.h"

namespace orv::lab {

// A MAC address as the program prints it (upper-case hex digits).
inline std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

class CliLab : public ::testing::Test {
 protected:
  CliLab(int network, std::string folder) : network_(network), folder_(std::move(folder)) {}

  void SetUp() override {
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    dir_ = std::filesystem::temp_directory_path() / ("orvandel-" + folder_ + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  void Start(std::vector<LabCamera> cameras) {
    cameras_ = std::move(cameras);
    std::string error;
    net_ = StartCameras(lab_, network_, cameras_, &error);
    ASSERT_NE(net_, nullptr) << error;
  }
  // A file of the scratch folder with `text` in it; its path.
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The cameras ("ADDR:PORT") that got a request at `target`.
  std::set<std::string> Reached(const std::string& target) const {
    std::set<std::string> out;
    for (const std::string& line : LogLines(net_->log_path, "http "))
      if (LogField(line, "target") == target) out.insert(LogField(line, "camera"));
    return out;
  }

  const int network_;
  const std::string folder_;
  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
  std::filesystem::path dir_;
};

}  // namespace orv::lab
