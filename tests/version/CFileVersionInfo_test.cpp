#include "CFileVersionInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "UserLanguage.h"
#include "VersionBlock.h"

namespace orv {
namespace {

class LanguageGuard {
 public:
  explicit LanguageGuard(uint16_t language) { SetUserDefaultLanguageIdForTesting(language); }
  ~LanguageGuard() { SetUserDefaultLanguageIdForTesting(std::nullopt); }
};

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A scratch file that is removed at the end of the test.
class ScratchFile {
 public:
  explicit ScratchFile(const std::vector<char>& bytes) {
    char name[] = "/tmp/orvandel-version-XXXXXX";
    const int fd = ::mkstemp(name);
    path_ = name;
    if (fd >= 0) {
      EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
      ::close(fd);
    }
  }
  ~ScratchFile() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(CFileVersionInfo, ReadsItsOwnKoreanOnlyBlockUnderAnEnglishUser) {
  LanguageGuard english(0x0409);
  CFileVersionInfo info;
  ASSERT_TRUE(info.ReadFromModule());
  EXPECT_EQ(info.GetFileVersion(), L"9.8.7.6");
  EXPECT_EQ(info.GetProductName(), L"Orvandel");
  EXPECT_EQ(info.GetCompanyName(), L"\uC624\uB974\uBC18\uB378");
  EXPECT_EQ(info.GetComments(), L"\u00E9t\u00E9");
  EXPECT_EQ(info.GetOriginalFileName(), L"orvandel_version_tests");
  EXPECT_TRUE(info.GetSpecialBuild().empty());
  const FixedFileInfo& fixed = info.GetFixedInfo();
  EXPECT_EQ(fixed.signature, kFixedFileInfoSignature);
  EXPECT_EQ(fixed.file_version_ms, 0x00090008u);
  EXPECT_EQ(fixed.file_version_ls, 0x00070006u);
  // The file's own information comes with it.
  EXPECT_GT(info.GetFileInformation().file_size, 0u);
  EXPECT_NE(info.GetFileInformation().file_index, 0u);
  EXPECT_GE(info.GetLastWriteTime().year, 2020);
  EXPECT_GE(info.GetLastWriteTime().month, 1);
}

struct PickCase {
  const char* name;
  uint16_t user;
  std::vector<uint32_t> entries;
  size_t expected;
};

class ChooseTranslationTest : public testing::TestWithParam<PickCase> {};

TEST_P(ChooseTranslationTest, PicksInOrder) {
  const PickCase& c = GetParam();
  EXPECT_EQ(ChooseTranslation(c.entries, c.user), c.expected);
}

uint32_t T(uint16_t language, uint16_t code_page) { return MakeTranslation(language, code_page); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseTranslationTest,
    testing::Values(
        PickCase{"KoreanOnlyForEnglishUser", 0x0409, {T(0x0412, 949)}, 0},
        PickCase{"ExactMatch", 0x0809, {T(0x0409, 1252), T(0x0809, 1252)}, 1},
        PickCase{"SamePrimaryLanguage", 0x0C09, {T(0x0412, 949), T(0x0409, 1252), T(0x0809, 1252)}, 1},
        PickCase{"NeutralExact", 0x0407, {T(0x0412, 949), T(0x0400, 1200), T(0x0000, 1200)}, 2},
        PickCase{"NeutralLowByte", 0x0407, {T(0x0412, 949), T(0x0400, 1200)}, 1},
        PickCase{"EnglishExactBeforeEnglishRegion", 0x0407, {T(0x0412, 949), T(0x0809, 1252), T(0x0009, 1252)}, 2},
        PickCase{"EnglishAnyRegion", 0x0407, {T(0x0412, 949), T(0x0809, 1252)}, 1},
        PickCase{"FirstEntryOtherwise", 0x0407, {T(0x0411, 932), T(0x0412, 949)}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ChooseTranslation, EmptyListChoosesNothing) { EXPECT_FALSE(ChooseTranslation({}, 0x0409).has_value()); }

TEST(UserLanguage, FromLocaleNames) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"ko_KR.UTF-8", 0x0412}, {"en_US", 0x0409}, {"en_AU.UTF-8@euro", 0x0C09}, {"en_GB", 0x0809}, {"de", 0x0407},
      {"de_LU", 0x0407},       {"C", 0x0409},     {"C.UTF-8", 0x0409},          {"", 0x0409},      {"xx_YY", 0x0000}};
  for (const auto& [name, id] : cases) EXPECT_EQ(LanguageIdFromLocaleName(name), id) << name;
}

TEST(CFileVersionInfo, TwoTranslationsFollowTheUserLanguage) {
  const std::pair<uint16_t, const wchar_t*> cases[] = {
      {0x0409, L"American"}, {0x0809, L"British"}, {0x0C09, L"American"}, {0x0412, L"American"}};
  for (const auto& [user, description] : cases) {
    LanguageGuard guard(user);
    CFileVersionInfo info;
    ASSERT_TRUE(info.ReadFromFile(VERSION_FIXTURE_TWO));
    EXPECT_EQ(info.GetFileDescription(), description) << std::hex << user;
    EXPECT_EQ(info.GetFileVersion(), L"1.2.3.4");
  }
}

TEST(CFileVersionInfo, MissingFileVersionReadsEmpty) {
  CFileVersionInfo info;
  ASSERT_TRUE(info.ReadFromFile(VERSION_FIXTURE_NO_FILE_VERSION));
  EXPECT_TRUE(info.GetFileVersion().empty());
  EXPECT_EQ(info.GetProductName(), L"Orvandel");
}

TEST(CFileVersionInfo, FileWithoutBlockFailsButKeepsFileInformation) {
  CFileVersionInfo info;
  ASSERT_TRUE(info.ReadFromModule());
  EXPECT_FALSE(info.ReadFromFile(VERSION_FIXTURE_NO_BLOCK));
  for (auto text : {info.GetFileVersion(), info.GetProductName(), info.GetCompanyName()}) EXPECT_TRUE(text.empty());
  EXPECT_EQ(info.GetFixedInfo().signature, 0u);
  EXPECT_GT(info.GetFileInformation().file_size, 0u);
}

TEST(CFileVersionInfo, MissingFileFailsWithEverythingZero) {
  CFileVersionInfo info;
  EXPECT_FALSE(info.ReadFromFile("/nonexistent/orvandel"));
  EXPECT_FALSE(info.ReadFromFile("/tmp"));
  EXPECT_EQ(info.GetFileInformation().file_size, 0u);
  EXPECT_TRUE(info.GetFileVersion().empty());
}

// Cut the file anywhere or spoil its headers: false, never a crash or a read out of bounds.
TEST(CFileVersionInfo, DamagedFilesFailCleanly) {
  const std::vector<char> good = ReadAll(VERSION_FIXTURE_TWO);
  ASSERT_GT(good.size(), 4096u);
  {
    ScratchFile copy(good);
    CFileVersionInfo info;
    ASSERT_TRUE(info.ReadFromFile(copy.path())) << "the copy itself must read";
  }
  std::vector<std::vector<char>> damaged;
  for (size_t cut : {size_t(0), size_t(3), size_t(63), size_t(64), good.size() / 2, good.size() - 1})
    damaged.emplace_back(good.begin(), good.begin() + long(cut));
  auto spoil = [&](size_t offset, std::vector<char> bytes) {
    std::vector<char> copy = good;
    std::copy(bytes.begin(), bytes.end(), copy.begin() + long(offset));
    damaged.push_back(copy);
  };
  spoil(4, {1});                                            // 32-bit class
  spoil(5, {2});                                            // big-endian
  spoil(40, {'\xff', '\xff', '\xff', '\xff', 0, 0, 0, 0});  // section headers far beyond the end
  spoil(58, {8, 0});                                        // section header entry too small
  spoil(60, {'\xff', '\xff'});                              // more sections than the file holds
  spoil(62, {'\xfe', '\xff'});                              // name table index out of range
  std::vector<char> garbage(8192);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 2654435761u) >> 13);
  damaged.push_back(garbage);
  garbage[0] = '\x7f', garbage[1] = 'E', garbage[2] = 'L', garbage[3] = 'F', garbage[4] = 2, garbage[5] = 1,
  garbage[6] = 1;
  damaged.push_back(garbage);

  for (size_t i = 0; i < damaged.size(); ++i) {
    ScratchFile file(damaged[i]);
    CFileVersionInfo info;
    EXPECT_FALSE(info.ReadFromFile(file.path())) << "case " << i;
    EXPECT_TRUE(info.GetFileVersion().empty()) << "case " << i;
  }
}

TEST(VersionBlock, EveryShortenedBlockIsRejected) {
  VersionBlock block;
  block.root = FixedFileInfo{kFixedFileInfoSignature, 0x10000, 1, 2, 3, 4, 0x3F, 0, 4, 1, 0, 0, 0};
  block.translations = {MakeTranslation(0x0409, 1200)};
  block.tables["040904B0"] = {{"FileVersion", "3.2.1.0"}, {"ProductName", "Orvandel"}};
  const std::vector<uint8_t> bytes = EncodeVersionBlock(block);
  const auto whole = DecodeVersionBlock(bytes.data(), bytes.size());
  ASSERT_TRUE(whole);
  EXPECT_EQ(QueryVersionValue(*whole, "\\StringFileInfo\\040904b0\\FileVersion"), "3.2.1.0");
  EXPECT_EQ(QueryVersionValue(*whole, "\\")->size(), 52u);
  EXPECT_FALSE(QueryVersionValue(*whole, "\\StringFileInfo\\040904B0\\Comments"));
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(DecodeVersionBlock(bytes.data(), n)) << n;
}

TEST(VersionBlock, Utf8DecodingReplacesIllFormedSequences) {
  EXPECT_EQ(WideFromUtf8("a\xC3\xA9\xEA\xB0\x80"), L"a\u00E9\uAC00");
  EXPECT_EQ(WideFromUtf8("\xF0\x9F\x98\x80"), L"\U0001F600");
  EXPECT_EQ(WideFromUtf8("\xC3"), L"\uFFFD");
  EXPECT_EQ(WideFromUtf8("\xC0\xAF!"), L"\uFFFD!");      // overlong
  EXPECT_EQ(WideFromUtf8("\xED\xA0\x80x"), L"\uFFFDx");  // surrogate
  EXPECT_EQ(WideFromUtf8("\xFFz"), L"\uFFFDz");
}

}  // namespace
}  // namespace orv
