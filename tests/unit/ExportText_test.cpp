#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "export/CameraColumns.h"
#include "export/TextExportFile.h"

namespace orv {
namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ExportTextTest : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/orvandel-export-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    ::unlink(Path().c_str());
    ::rmdir(dir_.c_str());
  }
  std::string Path() const { return dir_ + "/cameras.txt"; }
  std::vector<std::string> Headers() const { return {kColumnHeaders.begin(), kColumnHeaders.end()}; }

  std::string dir_;
};

TEST_F(ExportTextTest, OneRowGivesHeaderRowAndEmptyLine) {
  const std::vector<std::vector<std::string>> rows = {{"192.168.0.10", "\uAC00\uB098 caf\u00E9", "XNB-6000", "DHCP",
                                                       "-", "00:16:6C:01:02:03", "S1", "1.10", "2014-01-02", ""}};
  ASSERT_TRUE(WriteTextExportFile(Path(), Headers(), rows));
  const std::string expected =
      "IP\tName\tModel\tIP Mode\tHttp Port\tMAC Address\tSerial No\tFirmware Ver\tFirmware UpdateTime\tCmd Result\r\n"
      "192.168.0.10\t\xEA\xB0\x80\xEB\x82\x98 caf\xC3\xA9\tXNB-6000\tDHCP\t-\t00:16:6C:01:02:03\tS1\t1.10\t"
      "2014-01-02\t\r\n"
      "\r\n";
  EXPECT_EQ(ReadBytes(Path()), expected);
}

// The file is for spreadsheets: a camera name that would run as a formula is written as
// text, and a name holding line breaks or tabs cannot split its row.
TEST_F(ExportTextTest, CellsNeverRunAsFormulasNorSplitTheRow) {
  const std::vector<std::vector<std::string>> rows = {{"10.0.0.5", "=HYPERLINK(\"http://x\",\"y\")", "+1", "static",
                                                       "-", "02:00:00:00:00:01", "@SUM(A1)", "a\tb", "c\r\nd", "-3"}};
  ASSERT_TRUE(WriteTextExportFile(Path(), Headers(), rows));
  const std::string expected =
      "IP\tName\tModel\tIP Mode\tHttp Port\tMAC Address\tSerial No\tFirmware Ver\tFirmware UpdateTime\tCmd Result\r\n"
      "10.0.0.5\t'=HYPERLINK(\"http://x\",\"y\")\t'+1\tstatic\t-\t02:00:00:00:00:01\t'@SUM(A1)\ta b\tc  d\t'-3\r\n"
      "\r\n";
  EXPECT_EQ(ReadBytes(Path()), expected);
}

TEST_F(ExportTextTest, ReplacesAnExistingFileAndKeepsRowOrder) {
  {
    std::ofstream old(Path(), std::ios::binary);
    old << std::string(1000, 'x');
  }
  ASSERT_TRUE(WriteTextExportFile(Path(), {"IP", "Model"}, {{"10.0.0.2", "B"}, {"10.0.0.1", "A"}, {"", ""}}));
  EXPECT_EQ(ReadBytes(Path()), "IP\tModel\r\n10.0.0.2\tB\r\n10.0.0.1\tA\r\n\t\r\n\r\n");
}

TEST_F(ExportTextTest, UnopenablePathFailsAndCreatesNothing) {
  const std::string missing_folder = dir_ + "/no-such-folder/cameras.txt";
  EXPECT_FALSE(WriteTextExportFile(missing_folder, {"IP"}, {{"10.0.0.1"}}));
  struct stat st {};
  EXPECT_NE(::stat(missing_folder.c_str(), &st), 0);
  EXPECT_FALSE(WriteTextExportFile(dir_, {"IP"}, {{"10.0.0.1"}}));  // a folder
}

std::set<std::string> FolderNames(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    ::closedir(d);
  }
  return names;
}

// The saved list's writer: a new file renamed over the old one, never a file half written.
TEST_F(ExportTextTest, ReplaceWholeFileKeepsTheModeFollowsALinkAndLeavesNothingBehind) {
  {
    std::ofstream old(Path(), std::ios::binary);
    old << std::string(1000, 'x');
  }
  ASSERT_EQ(::chmod(Path().c_str(), 0640), 0);
  std::string error;
  ASSERT_TRUE(ReplaceWholeFile(Path(), "[]\n", &error)) << error;
  EXPECT_EQ(ReadBytes(Path()), "[]\n");
  struct stat st {};
  ASSERT_EQ(::stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A link chosen in the dialog: its file gets the text, the link stays a link.
  const std::string link = dir_ + "/link.json";
  ASSERT_EQ(::symlink(Path().c_str(), link.c_str()), 0);
  ASSERT_TRUE(ReplaceWholeFile(link, "[1]\n", &error)) << error;
  EXPECT_EQ(ReadBytes(Path()), "[1]\n");
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(FolderNames(dir_), (std::set<std::string>{"cameras.txt", "link.json"}));
  ::unlink(link.c_str());
}

TEST_F(ExportTextTest, ReplaceWholeFileRefusesWhatIsNoRegularFileAndAMissingFolder) {
  const std::string fifo = dir_ + "/a-fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string error;
  EXPECT_FALSE(ReplaceWholeFile(fifo, "[]\n", &error));
  EXPECT_EQ(error, "not a regular file");
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));                     // left as it was
  EXPECT_FALSE(ReplaceWholeFile(dir_, "[]\n", &error));  // a folder
  EXPECT_EQ(error, "not a regular file");
  EXPECT_FALSE(ReplaceWholeFile(dir_ + "/no-such-folder/list.json", "[]\n", &error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(FolderNames(dir_), (std::set<std::string>{"a-fifo"}));
  ::unlink(fifo.c_str());
}

}  // namespace
}  // namespace orv
