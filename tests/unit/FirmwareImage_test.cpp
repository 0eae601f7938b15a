#include "ops/FirmwareImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

TEST(FirmwareImage, Sha256IsTheImagesOwn) {
  const std::string abc = "abc";
  EXPECT_EQ(FirmwareImageSha256(std::vector<uint8_t>(abc.begin(), abc.end())),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Bytes past a zero count as well: an image is not text.
  const std::vector<uint8_t> zero_then_one{0, 1};
  const std::vector<uint8_t> zero_then_two{0, 2};
  EXPECT_NE(FirmwareImageSha256(zero_then_one), FirmwareImageSha256(zero_then_two));
  EXPECT_EQ(FirmwareImageSha256({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace orv
