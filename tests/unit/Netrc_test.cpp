#include "Netrc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "discovery/CameraRecord.h"
#include "http/DeviceCredentials.h"

namespace orv::cli {
namespace {

TEST(Netrc, ReadsMachinesDefaultQuotesAndMacros) {
  std::vector<NetrcEntry> entries;
  std::string error;
  ASSERT_TRUE(
      ParseNetrc("machine 10.0.0.5 login admin password \"two words\"\n"
                 "macdef init\ncd /\nput x\n\n"
                 "machine 02:00:00:00:00:0a\n  login op\n  password \"q\\\"uote\"\n"
                 "default login guest password secret\n",
                 entries, error))
      << error;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].machine, "10.0.0.5");
  EXPECT_EQ(entries[0].login, "admin");
  EXPECT_EQ(entries[0].password, "two words");
  EXPECT_EQ(entries[1].machine, "02:00:00:00:00:0a");
  EXPECT_EQ(entries[1].password, "q\"uote");
  EXPECT_EQ(entries[2].machine, "");
  EXPECT_EQ(entries[2].login, "guest");
}

TEST(Netrc, ErrorsNeverQuoteAPassword) {
  const char* bad[] = {"login x password y",                        // before any machine
                       "machine a login x password hunter2 extra",  // an unknown word
                       "machine a password \"hunter2"};             // a quote not ended
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    std::vector<NetrcEntry> entries;
    std::string error;
    EXPECT_FALSE(ParseNetrc(text, entries, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    EXPECT_EQ(error.find("extra"), std::string::npos) << error;
  }
}

TEST(Netrc, RefusesAFileOthersCanReadAndAppliesAPrivateOne) {
  char dir[] = "/tmp/orv-netrc-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/netrc";
  {
    std::ofstream out(path);
    out << "machine 10.9.8.7 login cam7 password pw7\nmachine 02:00:00:00:00:0B login cam11 password pw11\n";
  }
  const DeviceCredentials before = GetDeviceCredentials();
  for (mode_t mode : {0644, 0640, 0604, 0660}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    std::string error;
    EXPECT_FALSE(LoadNetrc(path, error));
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
    EXPECT_FALSE(HasCameraCredentials("10.9.8.7"));
  }
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  std::string error;
  ASSERT_TRUE(LoadNetrc(path, error)) << error;

  CameraRecord by_address;
  CopyText(by_address.ip_address, "10.9.8.7");
  EXPECT_EQ(CredentialsForCamera(by_address).user, "cam7");
  EXPECT_EQ(CredentialsForCamera(by_address).password, "pw7");
  CameraRecord by_mac;  // MAC keys match in any case, before the address
  CopyText(by_mac.ip_address, "10.9.8.7");
  const uint8_t mac[6] = {2, 0, 0, 0, 0, 0x0b};
  std::copy(mac, mac + 6, by_mac.mac);
  EXPECT_EQ(CredentialsForCamera(by_mac).user, "cam11");
  CameraRecord other;
  CopyText(other.ip_address, "10.9.8.8");
  EXPECT_EQ(CredentialsForCamera(other).user, before.user);

  ClearAllCameraCredentials();
  ::unlink(path.c_str());
  ::rmdir(dir);
}

}  // namespace
}  // namespace orv::cli
