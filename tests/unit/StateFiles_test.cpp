#include "base/StateFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv {
namespace {

class StateFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/orv-state-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    root_ = name;
    for (const char* v : {"ORVANDEL_STATE_DIR", "XDG_STATE_HOME", "HOME"}) {
      const char* old = std::getenv(v);
      saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    std::filesystem::remove_all(root_);
  }
  std::string root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(StateFilesTest, FolderFollowsTheXdgRules) {
  struct Case {
    const char* own;
    const char* xdg;
    const char* home;
    std::string want;
  } cases[] = {
      {nullptr, "/x/state", "/home/u", "/x/state/orvandel"},
      {nullptr, "relative/state", "/home/u", "/home/u/.local/state/orvandel"},  // not absolute: ignored
      {nullptr, "", "/home/u", "/home/u/.local/state/orvandel"},
      {"/own", "/x/state", "/home/u", "/own"},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    c.own ? ::setenv("ORVANDEL_STATE_DIR", c.own, 1) : ::unsetenv("ORVANDEL_STATE_DIR");
    c.xdg ? ::setenv("XDG_STATE_HOME", c.xdg, 1) : ::unsetenv("XDG_STATE_HOME");
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    EXPECT_EQ(StateDirectory(), c.want) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST_F(StateFilesTest, FolderIsPrivateAndFilesReplaceWholeAndAppend) {
  ::unsetenv("ORVANDEL_STATE_DIR");
  ::setenv("XDG_STATE_HOME", (root_ + "/deep/state").c_str(), 1);
  std::string error;
  ASSERT_TRUE(EnsureStateDirectory(error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(StateDirectory().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const std::string path = StateFilePath("schemes");
  std::string text;
  EXPECT_TRUE(ReadSmallFile(path, 100, text, error));  // missing: empty
  EXPECT_EQ(text, "");
  ASSERT_TRUE(ReplaceStateFile(path, "one\n", error)) << error;
  ASSERT_TRUE(ReplaceStateFile(path, "two\n", error)) << error;
  ASSERT_TRUE(ReadSmallFile(path, 100, text, error));
  EXPECT_EQ(text, "two\n");
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(StateDirectory()), {}), 1);

  ASSERT_TRUE(AppendStateLine(path, "three\n", error));
  ASSERT_TRUE(ReadSmallFile(path, 100, text, error));
  EXPECT_EQ(text, "two\nthree\n");
  EXPECT_FALSE(ReadSmallFile(path, 5, text, error));  // larger than allowed
  EXPECT_EQ(text, "");
  EXPECT_NE(error.find("larger than 5 bytes"), std::string::npos);

  // A file where the state folder should be is reported, not written into.
  ::setenv("ORVANDEL_STATE_DIR", path.c_str(), 1);
  EXPECT_FALSE(EnsureStateDirectory(error));
}

}  // namespace
}  // namespace orv
