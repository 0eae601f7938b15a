// orvandel-cli against Apache httpd, a web server we did not write: mod_auth_digest and
// mod_auth_basic, each over plain HTTP and behind mod_ssl with a self-signed certificate, as
// four cameras of one network (ApacheCameras.h). From the Authorization header that each
// request carried: a full discovery, a reboot and a firmware upload never put Basic on the
// wire to a Digest camera, nor to a Basic camera over plain HTTP without --allow-basic; over
// HTTPS they succeed; after the certificate is replaced the commands are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ApacheCameras.h"
#include "CliProcess.h"
#include "LabCameras.h"
#include "NetLab.h"

namespace orv::lab {
namespace {

constexpr int kNetwork = 57;
constexpr const char* kUser = "camadm";
constexpr const char* kPassword = "orv4pw";
// "camadm:orv4pw", as Basic carries it.
constexpr const char* kBasicAuthorization = "Basic Y2FtYWRtOm9ydjRwdw==";

struct Server {
  const char* name;
  int host;
  int port;
  bool tls;
  bool digest;
};
const Server kServers[] = {
    {"DigestHttp", 11, 80, false, true},
    {"BasicHttp", 12, 80, false, false},
    {"DigestHttps", 13, 443, true, true},
    {"BasicHttps", 14, 443, true, false},
};

std::string Address(const Server& s) { return SubnetAddress(kNetwork, s.host); }
std::string Where(const Server& s) { return Address(s) + ":" + std::to_string(s.port); }
std::string Mac(const Server& s) { return "02:00:00:57:00:" + std::to_string(s.host); }

class ApacheLab : public ::testing::TestWithParam<Server> {
 protected:
  void SetUp() override {
    if (!ApacheCameras::Installed()) GTEST_SKIP() << "apache2 is not installed (" << kApache2 << ")";
    ::setenv("ORVANDEL_USER", kUser, 1);
    ::setenv("ORVANDEL_PASSWORD", kPassword, 1);
    // The test process's CLI runs share one state folder: each test begins without pins.
    std::remove((std::string(TestStateDirectory()) + "/known_cameras").c_str());
    std::string error;
    const NetworkPlace place = LabNetwork(kNetwork);
    net_ = lab_.AddNetwork(place.pc_address, place.cam_address, place.prefix, &error);
    ASSERT_NE(net_, nullptr) << error;
    std::vector<ApacheCamera> cameras;
    for (const Server& s : kServers)
      cameras.push_back({s.name, Address(s), s.port, s.tls, s.digest, Mac(s), std::string("AP") + s.name});
    ASSERT_TRUE(apache_.Start(*net_, cameras, kUser, kPassword, &error)) << error;
    image_ = lab_.TempPath("image.bin");
    std::ofstream(image_) << std::string(kImageSize, 'F');
  }

  void TearDown() override {
    if (HasFailure()) std::printf("apache's access log:\n%s", ReadFileText(apache_.Folder() + "/access.log").c_str());
  }

  // The requests server `s` received, from the `from`-th of all on.
  std::vector<ApacheRequest> RequestsOf(const Server& s, size_t from = 0) const {
    std::vector<ApacheRequest> out;
    const auto all = apache_.Requests();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].camera == Where(s)) out.push_back(all[i]);
    return out;
  }
  std::vector<std::string> Range(const Server& s) const {
    return {"--range", Address(s) + "-" + Address(s) + ":" + (s.tls ? "https:" : "") + std::to_string(s.port)};
  }
  // discover --full, reboot and firmware of server `s`, with `more` options.
  std::vector<CliRun> DiscoverRebootUpload(const Server& s, const std::vector<std::string>& more = {}) {
    std::vector<std::vector<std::string>> commands = {
        {"discover", "--full", "--tsv"},
        {"reboot", "--select", Address(s), "--yes", "--no-verify"},
        {"firmware", image_, "--select", Address(s), "--yes", "--no-verify"}};
    std::vector<CliRun> runs;
    for (auto& args : commands) {
      for (const auto& a : Range(s)) args.push_back(a);
      args.insert(args.end(), more.begin(), more.end());
      runs.push_back(RunCli(args));
    }
    return runs;
  }

  static constexpr size_t kImageSize = 200000;
  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  ApacheCameras apache_;
  std::string image_;
};

TEST_P(ApacheLab, DiscoveryRebootAndFirmware) {
  const Server& s = GetParam();
  const bool needs_word = !s.digest && !s.tls;  // Basic over plain HTTP
  if (needs_word) {
    // Told only Basic over plain HTTP: nothing with a password goes. The camera is listed by
    // its address, saying why, and each command reads "Basic refused" (exit 1).
    const std::vector<CliRun> runs = DiscoverRebootUpload(s);
    EXPECT_EQ(runs[0].status, 1) << runs[0].err;
    EXPECT_NE(runs[0].out.find(Address(s) + "\t"), std::string::npos) << runs[0].out;
    EXPECT_NE(runs[0].out.find("\tBasic refused\t"), std::string::npos) << runs[0].out;
    EXPECT_NE(runs[0].err.find("--allow-basic sends it"), std::string::npos) << runs[0].err;
    for (size_t i : {1, 2}) {
      EXPECT_EQ(runs[i].status, 1) << runs[i].out << runs[i].err;
      EXPECT_EQ(runs[i].out, Address(s) + "\tBasic refused\n") << runs[i].err;
    }
    const auto asked = RequestsOf(s);
    ASSERT_FALSE(asked.empty());
    for (const ApacheRequest& r : asked) {
      EXPECT_EQ(r.authorization, "") << r.method << " " << r.target;
      EXPECT_EQ(r.status, 401) << r.method << " " << r.target;
    }
  }
  // With the user's word where Basic needs it; over HTTPS Basic needs none.
  const size_t before = apache_.Requests().size();
  const std::vector<CliRun> runs =
      DiscoverRebootUpload(s, needs_word ? std::vector<std::string>{"--allow-basic"} : std::vector<std::string>{});
  EXPECT_EQ(runs[0].status, 0) << runs[0].out << runs[0].err;
  EXPECT_NE(runs[0].out.find(Mac(s)), std::string::npos) << runs[0].out;
  EXPECT_NE(runs[0].out.find("\t1.4.69\t"), std::string::npos) << runs[0].out;
  for (size_t i : {1, 2}) {
    EXPECT_EQ(runs[i].status, 0) << runs[i].out << runs[i].err;
    EXPECT_EQ(runs[i].out, Address(s) + "\tSuccess\n") << runs[i].err;
  }

  const auto requests = RequestsOf(s, before);
  ASSERT_FALSE(requests.empty());
  // Challenge first; then Digest to a Digest camera, Basic to a Basic one.
  EXPECT_EQ(requests[0].authorization, "");
  size_t reboots = 0, images = 0;
  for (const ApacheRequest& r : requests) {
    EXPECT_EQ(r.tls, s.tls);
    if (s.digest) {
      EXPECT_TRUE(r.authorization.empty() || r.authorization.rfind("Digest username=\\\"camadm\\\"", 0) == 0)
          << r.authorization;
    } else {
      EXPECT_TRUE(r.authorization.empty() || r.authorization == kBasicAuthorization) << r.authorization;
    }
    if (r.status == 200) {
      EXPECT_FALSE(r.authorization.empty()) << r.method << " " << r.target;
    }
    if (r.method == "PUT" && r.target == "/PSIA/System/reboot") reboots += r.status == 200;
    if (r.method == "PUT" && r.target == "/PSIA/System/updateFirmware") {
      ++images;
      EXPECT_EQ(r.status, 200);
      EXPECT_GE(r.received, static_cast<long long>(kImageSize));
    }
  }
  EXPECT_EQ(reboots, 1u);
  // The image went once, to a camera whose scheme was known.
  EXPECT_EQ(images, 1u);
}

INSTANTIATE_TEST_SUITE_P(Apache, ApacheLab, ::testing::ValuesIn(kServers),
                         [](const ::testing::TestParamInfo<Server>& p) { return std::string(p.param.name); });

// A replaced certificate: the key pinned at the address is not the one shown, so nothing at
// all reaches the server, not even a range scan's first query, and the commands are refused.
class ApacheCertificate : public ApacheLab {};

TEST_P(ApacheCertificate, ReplacedKeyIsRefused) {
  const Server& s = GetParam();
  const std::vector<std::string> word;  // over HTTPS Basic needs no word
  std::vector<std::string> discover = {"discover", "--tsv", Range(s)[0], Range(s)[1]};
  discover.insert(discover.end(), word.begin(), word.end());
  const CliRun pinned = RunCli(discover);
  ASSERT_EQ(pinned.status, 0) << pinned.err;
  ASSERT_NE(pinned.out.find(Mac(s)), std::string::npos) << pinned.out;
  std::string error;
  ASSERT_TRUE(apache_.Restart(true, &error)) << error;
  const size_t before = apache_.Requests().size();
  const std::vector<CliRun> runs = DiscoverRebootUpload(s, word);
  for (const CliRun& run : runs) {
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("certificate key changed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("orvandel-cli forget-certificate " + Mac(s)), std::string::npos) << run.err;
  }
  // Listed by its address and the pin's MAC, "Not Available" with the reason.
  EXPECT_NE(runs[0].out.find(Address(s) + "\t"), std::string::npos) << runs[0].out;
  EXPECT_NE(runs[0].out.find("Not Available"), std::string::npos) << runs[0].out;
  EXPECT_TRUE(RequestsOf(s, before).empty()) << RequestsOf(s, before).front().target;
  // Accepted again once forgotten.
  ASSERT_EQ(RunCli({"forget-certificate", Mac(s)}).status, 0);
  std::vector<std::string> reboot = {"reboot",      "--select",  Address(s), "--yes",
                                     "--no-verify", Range(s)[0], Range(s)[1]};
  reboot.insert(reboot.end(), word.begin(), word.end());
  const CliRun again = RunCli(reboot);
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_EQ(again.out, Address(s) + "\tSuccess\n");
}

INSTANTIATE_TEST_SUITE_P(Apache, ApacheCertificate, ::testing::Values(kServers[2], kServers[3]),
                         [](const ::testing::TestParamInfo<Server>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace orv::lab
