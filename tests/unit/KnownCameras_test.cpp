// The pinned keys of HTTPS cameras: the known_cameras file's lines, its size cap, two
// stores sharing one file, and the decision an exchange makes before its first byte.
#include "net/tls/KnownCameras.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace orv {
namespace {

const std::string kKeyA = "SHA256:" + std::string(43, 'A');
const std::string kKeyB = "SHA256:" + std::string(42, 'b') + "+";

class KnownCamerasFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/orvandel-known-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    path_ = dir_ + "/known_cameras";
  }
  void TearDown() override {
    std::remove(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string dir_, path_;
};

TEST(KnownCamerasLines, ParseTable) {
  const std::string a = kKeyA;
  const std::string lines[] = {
      "02:00:00:00:00:0A " + a + " 10.0.0.5 2025-01-31",     // a pin
      "02-00-00-00-00-0a\t" + a + "  10.0.0.5\t2025-01-31",  // '-', lower case, tabs: the same
      "# 02:00:00:00:00:0A " + a + " 10.0.0.5 2025-01-31",   // a comment
      "",
      "02:00:00:00:00:0A " + a + " 10.0.0.5",               // no date
      "02:00:00:00:00:0A " + a + " 10.0.0.5 2025-01-31 x",  // a word more
      "02:00:00:00:00 " + a + " 10.0.0.5 2025-01-31",       // short MAC
      "02:00:00:00:00:0G " + a + " 10.0.0.5 2025-01-31",    // not hex
      "02:00:00:00:00:0A SHA1:" + a.substr(7) + " 10.0.0.5 2025-01-31",
      "02:00:00:00:00:0A " + a.substr(0, 49) + " 10.0.0.5 2025-01-31",  // a character short
      "02:00:00:00:00:0A " + a + "= 10.0.0.5 2025-01-31",               // padded
      "02:00:00:00:00:0A " + a + " host.lan 2025-01-31",                // a name, not an address
      "02:00:00:00:00:0A " + a + " 10.0.0.5 2025/01/31",
  };
  const bool pins[] = {true, true, false, false, false, false, false, false, false, false, false, false, false};
  for (size_t i = 0; i < std::size(lines); ++i) {
    int bad = -1;
    const auto parsed = ParseKnownCameras(lines[i], &bad);
    ASSERT_LE(parsed.size(), 1u);
    const bool pin = !parsed.empty() && parsed[0].key.has_value();
    EXPECT_EQ(pin, pins[i]) << lines[i];
    const bool ignorable = lines[i].empty() || lines[i][0] == '#';
    EXPECT_EQ(bad, pin || ignorable ? 0 : 1) << lines[i];
    if (pin) {
      EXPECT_EQ(parsed[0].key->mac, "02:00:00:00:00:0A");
      EXPECT_EQ(parsed[0].key->fingerprint, a);
      EXPECT_EQ(parsed[0].key->address, "10.0.0.5");
    }
  }
}

TEST(KnownCamerasLines, WritingKeepsCommentsAndForeignLinesAndNormalisesPins) {
  const std::string text = "# my cameras\n02-00-00-00-00-0a " + kKeyA + " 10.0.0.5 2025-01-31\nnot a pin\n";
  EXPECT_EQ(FormatKnownCameras(ParseKnownCameras(text)),
            "# my cameras\n02:00:00:00:00:0A " + kKeyA + " 10.0.0.5 2025-01-31\nnot a pin\n");
}

TEST_F(KnownCamerasFile, FirstUsePinsSameKeyPassesChangedKeyIsRefused) {
  KnownCameras store(path_);
  const std::string mac = "02:00:00:00:00:0A";
  struct Step {
    bool chain;
    std::string mac, key;
    KeyVerdict verdict;
    std::string address = "10.0.0.5";
  };
  const Step steps[] = {
      {false, mac, kKeyA, KeyVerdict::kPinnedNow},    // first use
      {false, mac, kKeyA, KeyVerdict::kPinMatches},   // the same key
      {false, mac, kKeyB, KeyVerdict::kKeyChanged},   // another key
      {true, mac, kKeyB, KeyVerdict::kTrustedChain},  // a trusted chain needs no pin
      // No MAC yet: the pins made at the address stand for it; elsewhere nothing to check.
      {false, "", kKeyA, KeyVerdict::kPinMatches},
      {false, "", kKeyB, KeyVerdict::kKeyChanged},
      {false, "", kKeyB, KeyVerdict::kNoMac, "10.0.0.9"},
      {false, mac, "", KeyVerdict::kStoreError},  // no certificate at all
      {true, "02:00:00:00:00:0B", kKeyB, KeyVerdict::kTrustedChain},
  };
  for (const Step& s : steps) {
    const KeyJudgement j = JudgeCameraKey(store, s.chain, s.mac, s.key, s.address);
    EXPECT_EQ(j.verdict, s.verdict) << s.mac << " " << s.key << " at " << s.address;
    if (s.verdict == KeyVerdict::kKeyChanged) {
      EXPECT_EQ(j.pinned, kKeyA);
      EXPECT_EQ(j.mac, s.mac.empty() ? mac : "");
    }
  }
  // One pin only: the refused key and the trusted chain pinned nothing.
  std::vector<KnownKey> keys;
  std::string error;
  ASSERT_TRUE(store.Keys(keys, error)) << error;
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].fingerprint, kKeyA);
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(KeyChangedText(mac, kKeyA, kKeyB).find("forget-certificate " + mac), std::string::npos);
}

TEST_F(KnownCamerasFile, TwoStoresSeeEachOthersPinsAndForgets) {
  KnownCameras app(path_), cli(path_);
  const std::string m1 = "02:00:00:00:00:01", m2 = "02:00:00:00:00:02";
  EXPECT_EQ(JudgeCameraKey(app, false, m1, kKeyA, "10.0.0.1").verdict, KeyVerdict::kPinnedNow);
  // The other store reads the pin, and adds its own without losing the first.
  EXPECT_EQ(JudgeCameraKey(cli, false, m1, kKeyB, "10.0.0.1").verdict, KeyVerdict::kKeyChanged);
  EXPECT_EQ(JudgeCameraKey(cli, false, m2, kKeyB, "10.0.0.2").verdict, KeyVerdict::kPinnedNow);
  EXPECT_EQ(JudgeCameraKey(app, false, m2, kKeyB, "10.0.0.2").verdict, KeyVerdict::kPinMatches);
  // Forgotten by one (by MAC, and by the address it was pinned at), seen by the other.
  std::vector<KnownKey> removed;
  std::string error;
  ASSERT_TRUE(cli.Forget({m1}, {"10.0.0.2"}, removed, error)) << error;
  EXPECT_EQ(removed.size(), 2u);
  EXPECT_EQ(JudgeCameraKey(app, false, m1, kKeyB, "10.0.0.1").verdict, KeyVerdict::kPinnedNow);
  EXPECT_EQ(Read().find(kKeyA), std::string::npos);
}

TEST_F(KnownCamerasFile, AFileOverItsCapIsNeitherReadNorOverwritten) {
  std::string big = "# padding\n";
  while (big.size() <= KnownCameras::kMaxFileBytes) big += std::string(100, '#') + "\n";
  Write(big);
  KnownCameras store(path_);
  const KeyJudgement j = JudgeCameraKey(store, false, "02:00:00:00:00:01", kKeyA, "10.0.0.1");
  EXPECT_EQ(j.verdict, KeyVerdict::kStoreError);
  EXPECT_FALSE(j.error.empty());
  EXPECT_EQ(Read(), big);
  // A trusted chain needs no file.
  EXPECT_EQ(JudgeCameraKey(store, true, "02:00:00:00:00:01", kKeyA, "10.0.0.1").verdict, KeyVerdict::kTrustedChain);
}

TEST(KnownCamerasRefusals, TheLatestPerMacUntilTaken) {
  KnownCameras store;
  store.NoteRefusal({"02:00:00:00:00:01", "10.0.0.1", kKeyA, kKeyB});
  store.NoteRefusal({"02:00:00:00:00:01", "10.0.0.9", kKeyA, kKeyB});
  ASSERT_TRUE(store.Refusal("02:00:00:00:00:01").has_value());
  EXPECT_EQ(store.Refusal("02:00:00:00:00:01")->address, "10.0.0.9");
  const auto taken = store.TakeRefusals();
  EXPECT_EQ(taken.size(), 1u);
  EXPECT_TRUE(store.TakeRefusals().empty());
}

}  // namespace
}  // namespace orv
