// What a camera gives on the way to its picture, read strictly: the URIs of its media
// service and snapshot (only its own address), the media answers, and the image's markers.
#include "ops/Snapshots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "protocols/onvif/OnvifXml.h"

namespace orv {
namespace {

std::string Corpus(const std::string& name) {
  std::ifstream in(std::filesystem::path(ORVANDEL_SOURCE_DIR) / "tests/fuzz/corpus/snapshot" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Snapshots, OnlyAUriOnTheCamerasOwnAddressIsTaken) {
  const struct {
    const char* uri;
    const char* target;  // nullptr: refused
  } kCases[] = {
      {"http://10.61.1.10/onvif/snapshot.jpg", "/onvif/snapshot.jpg"},
      {"https://10.61.1.10:8443/snap?ch=1&size=2", "/snap?ch=1&size=2"},
      {"http://10.61.1.10:8080", "/"},
      {"http://10.61.1.11/snap.jpg", nullptr},          // another host: no credentials go there
      {"http://user:pw@10.61.1.10/snap.jpg", nullptr},  // user information
      {"http://camera.local/snap.jpg", nullptr},        // a name: never resolved
      {"http://10.61.1.10:0/snap.jpg", nullptr},
      {"http://10.61.1.10:65536/snap.jpg", nullptr},
      {"ftp://10.61.1.10/snap.jpg", nullptr},
      {"http://10.61.1.10/sn ap.jpg", nullptr},
      {"http://10.61.1.10/sn\xc3\xa4p.jpg", nullptr},
      {"http://010.61.1.10/snap.jpg", nullptr},
  };
  for (const auto& c : kCases) {
    const auto address = onvif::ParseCameraUri(c.uri, "10.61.1.10");
    EXPECT_EQ(address.has_value(), c.target != nullptr) << c.uri;
    if (address && c.target) {
      EXPECT_EQ(address->target, c.target) << c.uri;
    }
  }
}

TEST(Snapshots, MediaAnswersAreRead) {
  std::string xaddr;
  EXPECT_EQ(onvif::ParseMediaAddress(Corpus("capabilities.xml"), xaddr, nullptr), onvif::SoapResult::kOk);
  EXPECT_EQ(xaddr, "http://10.61.1.10/onvif/media_service");
  EXPECT_EQ(onvif::ParseMediaAddress(Corpus("services.xml"), xaddr, nullptr), onvif::SoapResult::kOk);
  EXPECT_EQ(xaddr, "http://10.61.1.10:8080/onvif/media");
  EXPECT_EQ(onvif::ParseMediaAddress(Corpus("capabilities-no-media.xml"), xaddr, nullptr), onvif::SoapResult::kOk);
  EXPECT_EQ(xaddr, "");
  std::vector<std::string> tokens;
  EXPECT_EQ(onvif::ParseProfiles(Corpus("profiles.xml"), tokens, nullptr), onvif::SoapResult::kOk);
  EXPECT_EQ(tokens, (std::vector<std::string>{"profile_1", "sub&2"}));  // the one without a token skipped
  std::string uri;
  EXPECT_EQ(onvif::ParseSnapshotUri(Corpus("snapshot-uri.xml"), uri, nullptr), onvif::SoapResult::kOk);
  EXPECT_EQ(uri, "http://10.61.1.10/onvif/snapshot.jpg?channel=1&size=320");
  onvif::SoapFault fault;
  EXPECT_EQ(onvif::ParseSnapshotUri(Corpus("snapshot-fault.xml"), uri, &fault), onvif::SoapResult::kFault);
  EXPECT_EQ(fault.subcode, "ter:ActionNotSupported");
}

TEST(Snapshots, AnImageIsJudgedByItsMarkers) {
  const std::string jpeg = Corpus("picture.jpg");
  ASSERT_GT(jpeg.size(), 1000u);
  const struct {
    std::string image;
    const char* problem;
  } kCases[] = {
      {jpeg, ""},
      {jpeg + std::string(4, '\0'), ""},  // padding after the end marker
      {Corpus("picture-truncated.jpg"), "truncated JPEG image"},
      {Corpus("picture-huge.jpg"), "image too large: 60000x60000 pixels"},
      {jpeg.substr(0, 40), "truncated JPEG image"},  // inside a segment
      {"<html>404</html>", "not a JPEG image"},
      {std::string("\xFF\xD8\xFF\xD9", 4), "truncated JPEG image"},
      {"", "not a JPEG image"},
  };
  for (const auto& c : kCases) EXPECT_EQ(SnapshotImageProblem(c.image), c.problem) << c.image.size();
}

}  // namespace
}  // namespace orv
