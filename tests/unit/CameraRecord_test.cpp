#include "model/CameraRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/CameraIndex.h"

namespace orv {
namespace {

TEST(CameraRecord, NewRecordIsZeroFilled) {
  CameraRecordPtr r = CreateCameraRecord();
  EXPECT_EQ(r->origin, Origin::kBroadcast);
  EXPECT_EQ(r->name, "");
  EXPECT_EQ(r->ip_address, "");
  EXPECT_EQ(r->http_port, 0);
  EXPECT_EQ(r->subnet_mask, 0u);
  EXPECT_EQ(r->found_by, 0u);
  for (uint8_t b : r->mac) EXPECT_EQ(b, 0);
}

struct CopyCase {
  std::string input;
  std::string expected_name;   // a record's text: at most kMaxCameraText bytes
  std::string expected_short;  // a char[16] buffer
};

class CopyTextTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyTextTest, TruncatesOnCharacterBoundary) {
  CameraRecord r;
  CopyText(r.name, GetParam().input);
  char buffer[16];
  CopyText(buffer, GetParam().input);
  EXPECT_EQ(r.name, GetParam().expected_name);
  EXPECT_EQ(std::string(buffer), GetParam().expected_short);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyTextTest,
    ::testing::Values(CopyCase{"cam", "cam", "cam"}, CopyCase{"192.168.100.200", "192.168.100.200", "192.168.100.200"},
                      CopyCase{"192.168.100.2001", "192.168.100.2001", "192.168.100.200"},
                      CopyCase{std::string(70, 'x'), std::string(63, 'x'), std::string(15, 'x')},
                      // 14 ASCII bytes then a 3-byte Hangul syllable: it does not fit in 15 bytes.
                      CopyCase{"abcdefghijklmn\xEC\xB9\xB4", "abcdefghijklmn\xEC\xB9\xB4", "abcdefghijklmn"},
                      // 12 ASCII bytes then the syllable: exactly 15 bytes, kept whole.
                      CopyCase{"abcdefghijkl\xEC\xB9\xB4", "abcdefghijkl\xEC\xB9\xB4", "abcdefghijkl\xEC\xB9\xB4"},
                      // What a C text would keep: nothing from a NUL on.
                      CopyCase{std::string("ab\0cd", 5), "ab", "ab"}),
    [](const auto& c) { return "case" + std::to_string(c.index); });

TEST(CameraRecord, SameCameraNeedsSameMacAndAddressIgnoringCase) {
  CameraRecord a, b;
  const uint8_t mac[6] = {0, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  std::memcpy(a.mac, mac, 6);
  std::memcpy(b.mac, mac, 6);
  CopyText(a.ip_address, "10.0.0.5");
  CopyText(b.ip_address, "10.0.0.5");
  EXPECT_TRUE(IsSameCamera(a, b));
  CopyText(a.ip_address, "cam.LOCAL");
  CopyText(b.ip_address, "CAM.local");
  EXPECT_TRUE(IsSameCamera(a, b));
  CopyText(b.ip_address, "10.0.0.6");
  EXPECT_FALSE(IsSameCamera(a, b));
  CopyText(b.ip_address, "cam.local");
  b.mac[5] = 0x5F;
  EXPECT_FALSE(IsSameCamera(a, b));
}

// An address that another host named (a claim) is never the camera answering from it,
// even without a MAC on either side; two claims are one only when the same host made them.
TEST(CameraRecord, AClaimIsNeverTheCameraAtTheAddress) {
  CameraRecord camera, claim, other_claim;
  for (CameraRecord* r : {&camera, &claim, &other_claim}) CopyText(r->ip_address, "192.168.88.10");
  CopyText(camera.reply_source, "192.168.88.10");
  claim.address_trust = other_claim.address_trust = AddressTrust::kUnconfirmed;
  CopyText(claim.reply_source, "192.168.88.166");
  CopyText(other_claim.reply_source, "192.168.88.167");
  EXPECT_FALSE(IsSameCamera(camera, claim));
  EXPECT_FALSE(IsSameCamera(claim, other_claim));
  EXPECT_TRUE(IsSameCamera(claim, claim));
  CameraIndex index;
  EXPECT_TRUE(index.Add(claim));
  EXPECT_FALSE(index.Contains(camera));
  EXPECT_FALSE(index.Contains(other_claim));
  EXPECT_TRUE(index.Add(camera));
}

// The receivers' index answers as IsSameCamera does, for every pair of these records.
TEST(CameraIndex, AgreesWithIsSameCamera) {
  std::vector<CameraRecordPtr> records;
  for (const char* address : {"10.0.0.5", "10.0.0.6", "cam.LOCAL", "CAM.local", "10.0.0.50"})
    for (uint8_t last : {0x5E, 0x5F}) {
      auto r = CreateCameraRecord();
      const uint8_t mac[6] = {0, 0x1A, 0x2B, 0x3C, 0x4D, last};
      std::memcpy(r->mac, mac, 6);
      CopyText(r->ip_address, address);
      records.push_back(std::move(r));
    }
  for (size_t i = 0; i < records.size(); ++i) {
    CameraIndex index;
    EXPECT_TRUE(index.Add(*records[i]));
    for (size_t k = 0; k < records.size(); ++k)
      EXPECT_EQ(index.Contains(*records[k]), IsSameCamera(*records[i], *records[k])) << i << " " << k;
    EXPECT_FALSE(index.Add(*records[i]));
    index.Clear();
    EXPECT_FALSE(index.Contains(*records[i]));
  }
}

}  // namespace
}  // namespace orv
