// Fuzz target: what a camera sends on the way to its still picture: the media service's
// answers (GetCapabilities, GetServices, GetProfiles, GetSnapshotUri), the URIs they name,
// and the image itself. Every URI that is taken must be on the camera's own address, a
// dotted IPv4 host with a port 1-65535 and a printable target; every image judged without
// reading past its end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "ops/Snapshots.h"
#include "protocols/onvif/OnvifXml.h"

namespace {

constexpr const char* kCamera = "10.61.1.10";

void CheckUri(std::string_view uri) {
  const auto address = orv::onvif::ParseCameraUri(uri, kCamera);
  if (!address) return;
  FUZZ_CHECK(address->host == kCamera);
  FUZZ_CHECK(address->port >= 1 && address->port <= 65535);
  FUZZ_CHECK(!address->target.empty() && address->target[0] == '/');
  FUZZ_CHECK(address->authority.find('@') == std::string::npos);
  for (char c : address->target)
    FUZZ_CHECK(static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace orv::onvif;
  SoapFault fault;
  std::string uri;
  if (ParseMediaAddress(text, uri, &fault) == SoapResult::kOk) CheckUri(uri);
  std::vector<std::string> tokens;
  if (ParseProfiles(text, tokens, &fault) == SoapResult::kOk) {
    FUZZ_CHECK(tokens.size() <= kMaxMediaProfiles);
    for (const std::string& t : tokens) FUZZ_CHECK(!t.empty() && t.size() <= kMaxFieldBytes);
  }
  if (ParseSnapshotUri(text, uri, &fault) == SoapResult::kOk) {
    FUZZ_CHECK(!uri.empty());
    CheckUri(uri);
  }
  CheckUri(text);  // the input as a URI
  const std::string problem = orv::SnapshotImageProblem(text);
  if (problem.empty()) FUZZ_CHECK(size >= 4 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF);
  return 0;
}
