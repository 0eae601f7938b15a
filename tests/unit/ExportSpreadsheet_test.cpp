#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "export/CameraColumns.h"
#include "export/SpreadsheetExport.h"

namespace orv {
namespace {

struct ColumnCase {
  int column;
  const char* name;
};
class SpreadsheetColumnNameTest : public testing::TestWithParam<ColumnCase> {};
TEST_P(SpreadsheetColumnNameTest, Names) { EXPECT_EQ(SpreadsheetColumnName(GetParam().column), GetParam().name); }
INSTANTIATE_TEST_SUITE_P(Cases, SpreadsheetColumnNameTest,
                         testing::Values(ColumnCase{1, "A"}, ColumnCase{10, "J"}, ColumnCase{26, "Z"},
                                         ColumnCase{27, "AA"}, ColumnCase{52, "AZ"}, ColumnCase{53, "BA"},
                                         ColumnCase{256, "IV"}, ColumnCase{702, "ZZ"}, ColumnCase{703, "AAA"},
                                         ColumnCase{0, ""}, ColumnCase{-1, ""}));

TEST(SpreadsheetRangeText, FourCamerasTenColumns) { EXPECT_EQ(SpreadsheetRangeText(10, 5), "A1:J5"); }

// The member `path` of the workbook, as text (busybox unzip).
std::string Unzip(const std::string& workbook, const std::string& member) {
  const std::string command = "busybox unzip -p '" + workbook + "' '" + member + "' 2>/dev/null";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

class ExportSpreadsheetTest : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/orvandel-xlsx-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    for (const auto& f : FilesIn(dir_)) ::unlink((dir_ + "/" + f).c_str());
    ::rmdir(dir_.c_str());
  }
  std::string dir_;
};

TEST_F(ExportSpreadsheetTest, FourCamerasBecomeTextCellsInA1ToJ5) {
  const std::vector<std::string> headers(kColumnHeaders.begin(), kColumnHeaders.end());
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 4; ++i)
    rows.push_back({"10.0.0." + std::to_string(i), i == 2 ? "\uCE74\uBA54\uB77C <&>" : "cam" + std::to_string(i), "XNB",
                    "DHCP", "80", "00:16:6C:00:00:0" + std::to_string(i), "S" + std::to_string(i), "1.10", "2014-01-02",
                    ""});
  const auto path = WriteSpreadsheetExport(headers, rows, dir_);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->rfind(dir_ + "/", 0), 0u);
  EXPECT_EQ(path->substr(path->size() - 5), ".xlsx");

  const std::string sheet = Unzip(*path, "xl/worksheets/sheet1.xml");
  const std::string strings = Unzip(*path, "xl/sharedStrings.xml");
  const std::string styles = Unzip(*path, "xl/styles.xml");
  ASSERT_FALSE(sheet.empty());
  EXPECT_NE(sheet.find("<dimension ref=\"A1:J5\"/>"), std::string::npos);
  // Every value a shared string (t="s"), never a number.
  const std::regex cell(R"re(<c r="([A-Z]+\d+)"([^>]*)>)re");
  int string_cells = 0;
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), cell); it != std::sregex_iterator(); ++it) {
    const std::string attrs = (*it)[2];
    EXPECT_NE(attrs.find("s=\"1\""), std::string::npos) << (*it)[1] << " lacks the text format";
    if (attrs.find("t=\"s\"") != std::string::npos) ++string_cells;
  }
  EXPECT_EQ(string_cells, 10 * 5 - 4);  // the four empty "Cmd Result" cells are blank, formatted cells
  // The empty cells are still there, with the text format.
  EXPECT_NE(sheet.find("<c r=\"J5\" s=\"1\"/>"), std::string::npos);
  EXPECT_NE(styles.find("formatCode=\"@\""), std::string::npos);
  // Each column as wide as its longest text: "Firmware UpdateTime" (I) more than "Http Port" (E).
  std::map<int, double> widths;
  const std::regex col(R"re(<col min="(\d+)" max="\d+" width="([0-9.]+)")re");
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), col); it != std::sregex_iterator(); ++it)
    widths[std::stoi((*it)[1])] = std::stod((*it)[2]);
  ASSERT_EQ(widths.size(), 10u) << sheet.substr(0, 600);
  EXPECT_GT(widths[9], widths[5]);
  EXPECT_GT(widths[9], 19.0);
  for (const char* text : {"Firmware UpdateTime", "1.10", "2014-01-02", "10.0.0.4", "\uCE74\uBA54\uB77C &lt;&amp;&gt;"})
    EXPECT_NE(strings.find(std::string("<t>") + text + "</t>"), std::string::npos) << text;
}

TEST_F(ExportSpreadsheetTest, EveryRunGivesANewWorkbook) {
  const auto first = WriteSpreadsheetExport({"IP"}, {{"10.0.0.1"}}, dir_);
  const auto second = WriteSpreadsheetExport({"IP"}, {{"10.0.0.1"}}, dir_);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(FilesIn(dir_).size(), 2u);
  EXPECT_NE(Unzip(*first, "xl/worksheets/sheet1.xml").find("<dimension ref=\"A1:A2\"/>"), std::string::npos);
}

// Bytes that are not UTF-8 (a broken camera's name) must not make the workbook unreadable.
TEST_F(ExportSpreadsheetTest, IllFormedTextStaysReadable) {
  const auto path = WriteSpreadsheetExport({"Name"},
                                           {{"cam\xFF\xC3"},
                                            {"a\x01"
                                             "b"},
                                            {"\xED\xA0\x80z"}},
                                           dir_);
  ASSERT_TRUE(path);
  const std::string strings = Unzip(*path, "xl/sharedStrings.xml");
  EXPECT_NE(strings.find("<t>cam\uFFFD\uFFFD</t>"), std::string::npos) << strings;
  EXPECT_NE(strings.find("<t>a_x0001_b</t>"), std::string::npos) << strings;
  EXPECT_NE(strings.find("<t>\uFFFD\uFFFD\uFFFDz</t>"), std::string::npos) << strings;
}

TEST_F(ExportSpreadsheetTest, OutOfBoundsWritesNothing) {
  const std::vector<std::string> one = {"x"};
  EXPECT_FALSE(WriteSpreadsheetExport({}, {}, dir_));
  EXPECT_FALSE(WriteSpreadsheetExport(std::vector<std::string>(257, "h"), {}, dir_));
  EXPECT_FALSE(WriteSpreadsheetExport(one, std::vector<std::vector<std::string>>(65536, one), dir_));
  EXPECT_FALSE(WriteSpreadsheetExport(one, {}, dir_ + "/missing-folder"));
  EXPECT_TRUE(FilesIn(dir_).empty());
  // The largest block still fits.
  const auto widest = WriteSpreadsheetExport(std::vector<std::string>(256, "h"), {}, dir_);
  ASSERT_TRUE(widest);
  EXPECT_NE(Unzip(*widest, "xl/worksheets/sheet1.xml").find("<dimension ref=\"A1:IV1\"/>"), std::string::npos);
}

}  // namespace
}  // namespace orv
