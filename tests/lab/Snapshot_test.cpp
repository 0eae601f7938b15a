// orvandel-cli snapshot as a separate process against simulated cameras: each camera's own
// picture in the folder, the hostile pictures each refused with its reason within the
// deadline and nothing written, and an output folder that cannot be used refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "CliLab.h"
#include "CliProcess.h"
#include "LabCameras.h"
#include "NetLab.h"
#include "ops/Snapshots.h"

namespace orv::lab {
namespace {

constexpr int kNet = 71;

// The file a camera's picture goes into: its MAC with '-' for ':'.
std::string FileOf(const LabCamera& c) {
  std::string name = Upper(c.MacText());
  std::replace(name.begin(), name.end(), ':', '-');
  return name + ".jpg";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class SnapshotLab : public CliLab {
 protected:
  SnapshotLab() : CliLab(kNet, "snapshot") {}
  size_t Requests(const std::string& target) const { return Reached(target).size(); }
};

// Twenty cameras, a third of them ONVIF only and a third both: each picture in a folder made
// 0700, each distinct and a whole JPEG, one line per camera in address order.
TEST_F(SnapshotLab, EveryCameraGetsItsOwnPicture) {
  auto cameras = MakeCameras(kNet, 20);
  for (size_t i = 0; i < cameras.size(); ++i)
    cameras[i].extra = i % 3 == 1 ? "onvif=only" : i % 3 == 2 ? "onvif=on" : "";
  Start(cameras);
  const std::filesystem::path out = dir_ / "pictures";
  const CliRun run = RunCli({"snapshot", "--select", "all", "--out", out.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), cameras_.size()) << run.out;
  std::set<std::string> pictures;
  for (size_t i = 0; i < cameras_.size(); ++i) {
    const std::string picture = ReadFileText((out / FileOf(cameras_[i])).string());
    EXPECT_EQ(SnapshotImageProblem(picture), "") << cameras_[i].name;
    pictures.insert(picture);
    EXPECT_EQ(lines[i], cameras_[i].ip + "\t" + Upper(cameras_[i].MacText()) + "\tsaved " + FileOf(cameras_[i]) + " (" +
                            std::to_string(picture.size()) + " bytes)");
    ASSERT_EQ(::stat((out / FileOf(cameras_[i])).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_EQ(pictures.size(), cameras_.size());  // each camera its own picture
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()),
            static_cast<long>(cameras_.size()));  // and nothing else: no temporary file left
  // The ONVIF-only cameras' pictures came by their snapshot URI, the others' (found by the
  // vendor discovery, whatever else they speak) by PSIA.
  std::set<std::string> onvif, psia;
  for (size_t i = 0; i < cameras_.size(); ++i)
    (i % 3 == 1 ? onvif : psia).insert(cameras_[i].ip + ":" + std::to_string(cameras_[i].port ? cameras_[i].port : 80));
  EXPECT_EQ(Reached("/onvif/snapshot.jpg"), onvif);
  EXPECT_EQ(Reached("/PSIA/Streaming/channels/1/picture"), psia);
  std::cerr << "snapshot of " << cameras_.size() << " cameras: " << run.elapsed_ms << " ms\n";

  // Again into the folder that is there now, as JSON: the files replaced whole.
  const CliRun json =
      RunCli({"snapshot", "--select", cameras_[1].ip + "," + cameras_[2].ip, "--out", out.string(), "--json", "--yes"});
  EXPECT_EQ(json.status, 0) << json.err;
  const nlohmann::json rows = nlohmann::json::parse(json.out);
  ASSERT_EQ(rows.size(), 2u) << json.out;
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(rows[k]["address"], cameras_[k + 1].ip);
    EXPECT_EQ(rows[k]["mac"], Upper(cameras_[k + 1].MacText()));
    EXPECT_EQ(rows[k]["result"], "saved");
    EXPECT_EQ(rows[k]["ip"], cameras_[k + 1].ip);
    EXPECT_EQ(rows[k]["check"], "");
    EXPECT_EQ(rows[k]["reason"], "");
    EXPECT_EQ(rows[k]["changed"], false);
    EXPECT_EQ(rows[k]["file"], FileOf(cameras_[k + 1]));
  }
}

// Each hostile picture gives its reason and no file; all of them within the deadline (they
// run side by side), and the one good camera among them still gets its picture.
TEST_F(SnapshotLab, HostilePicturesGiveTheirReasonAndNoFile) {
  const struct {
    const char* behaviour;
    const char* reason;
  } kCases[] = {
      {"", ""},  // a good one
      {"snapshot=huge", "image too large: 60000x60000 pixels"},
      {"snapshot=truncated", "truncated JPEG image"},
      {"snapshot=endless", "image larger than 2 MiB"},
      {"snapshot=slow", "no whole image within 10 s"},
      {"snapshot=none", "no snapshot: the camera has no PSIA picture"},
      {"onvif=only snapshot=none", "no snapshot: neither ONVIF media nor PSIA picture"},
      {"onvif=only snapshot=slow", "no whole image within 10 s"},
      {"http=silent", "no whole image within 10 s"},  // a web server that never answers
      {"status=500", "HTTP 500"},
  };
  auto cameras = MakeCameras(kNet, static_cast<int>(std::size(kCases)));
  for (size_t i = 0; i < cameras.size(); ++i) cameras[i].extra = kCases[i].behaviour;
  Start(cameras);
  const std::filesystem::path out = dir_ / "hostile";
  const CliRun run = RunCli({"snapshot", "--select", "all", "--out", out.string()});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), cameras_.size()) << run.out;
  for (size_t i = 0; i < cameras_.size(); ++i) {
    const bool good = kCases[i].reason[0] == '\0';
    EXPECT_EQ(std::filesystem::exists(out / FileOf(cameras_[i])), good) << kCases[i].behaviour;
    if (!good) {
      EXPECT_EQ(lines[i], cameras_[i].ip + "\t" + Upper(cameras_[i].MacText()) + "\t" + kCases[i].reason)
          << kCases[i].behaviour;
    }
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 1);
  // Side by side, each within its 10 s: the whole run well inside twice that.
  EXPECT_LT(run.elapsed_ms, 15000) << run.err;
  EXPECT_NE(run.err.find("snapshot: 1 of 10 cameras saved in " + out.string() + "\n"), std::string::npos) << run.err;
  std::cerr << "hostile snapshot run: " << run.elapsed_ms << " ms\n";
}

// A folder that is a symbolic link or not a folder, or a missing option: refused, nothing asked.
TEST_F(SnapshotLab, AnUnusableFolderIsRefused) {
  Start(MakeCameras(kNet, 1));
  const std::filesystem::path real = dir_ / "real";
  std::filesystem::create_directories(real);
  std::filesystem::create_directory_symlink(real, dir_ / "link");
  std::ofstream(dir_ / "file") << "x";
  const struct {
    std::vector<std::string> args;
    std::string error;
  } kCases[] = {
      {{"snapshot", "--select", "all", "--out", (dir_ / "link").string()}, "is a symbolic link"},
      {{"snapshot", "--select", "all", "--out", (dir_ / "file").string()}, "is not a folder"},
      {{"snapshot", "--select", "all"}, "snapshot needs --out DIR"},
      {{"snapshot", "--out", real.string()}, "snapshot needs --select"},
  };
  for (const auto& c : kCases) {
    const CliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  EXPECT_EQ(Requests("/PSIA/Streaming/channels/1/picture"), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(real));
}

}  // namespace
}  // namespace orv::lab
