#include "Netrc.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>

#include "model/CameraRecord.h"
#include "model/DeviceCredentials.h"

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
  EXPECT_EQ(entries[1].machine, "02:00:00:00:00:0A");  // a MAC's key is upper case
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

// Comments as curl reads them, and machine names: a MAC in any spelling is one key, an
// address must be strict (a leading zero is octal to some readers), a host name stays.
TEST(Netrc, CommentsAndMachineNames) {
  struct Case {
    const char* text;
    const char* machine;   // the single entry's key; nullptr: refused
    const char* password;  // its password, or the refusal's start
  };
  const Case cases[] = {
      {"# cameras of the hall\nmachine 10.0.0.5 login a password b\n", "10.0.0.5", "b"},
      {"machine 10.0.0.5 login a password b # the hall\n", "10.0.0.5", "b"},
      {"machine 10.0.0.5 # the hall\n  login a\n  password b\n", "10.0.0.5", "b"},
      {"#machine 10.0.0.6 login x password y\nmachine 10.0.0.5 login a password b", "10.0.0.5", "b"},
      {"machine 10.0.0.5 login a password p#ss", "10.0.0.5", "p#ss"},
      {"machine 10.0.0.5 login a password \"#pw\"", "10.0.0.5", "#pw"},
      {"machine 10.0.0.5 login a password #pw\n\"pw2\"", "10.0.0.5", "pw2"},
      {"machine 02-00-00-00-00-0b login a password b", "02:00:00:00:00:0B", "b"},
      {"machine 02:00:00:00:00:0b login a password b", "02:00:00:00:00:0B", "b"},
      {"machine 02-0A-0b:00-00-FF login a password b", "02:0A:0B:00:00:FF", "b"},
      {"machine 0.0.0.0 login a password b", "0.0.0.0", "b"},
      {"machine cam-7.example login a password b", "cam-7.example", "b"},
      {"machine 02-00-00-00-00 login a password b", "02-00-00-00-00", "b"},
      {"\n\nmachine 010.000.000.005 login a password b", nullptr, "line 3: machine \"010.000.000.005\""},
      {"machine 10.0.0.05 login a password b", nullptr, "line 1: machine \"10.0.0.05\""},
      {"machine 10.5 login a password b", nullptr, "line 1: "},
      {"machine 10.0.0.256 login a password b", nullptr, "line 1: "},
      {"machine 1.2.3.4.5 login a password b", nullptr, "line 1: "},
      {"machine 0x0a.0.0.5 login a password b", nullptr, "line 1: "},
      {"machine 167772165 login a password b", nullptr, "line 1: "},
      {"# x\nmachine 10.0.0.5.\n", nullptr, "line 2: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<NetrcEntry> entries;
    std::string error;
    if (!c.machine) {
      EXPECT_FALSE(ParseNetrc(c.text, entries, error));
      EXPECT_EQ(error.rfind(c.password, 0), 0u) << error;
      EXPECT_NE(error.find("dotted IPv4 address"), std::string::npos) << error;
      continue;
    }
    EXPECT_TRUE(ParseNetrc(c.text, entries, error)) << error;
    if (entries.size() != 1u) {
      ADD_FAILURE() << entries.size() << " entries";
      continue;
    }
    EXPECT_EQ(entries[0].machine, c.machine);
    EXPECT_EQ(entries[0].password, c.password);
  }
}

// A FIFO in the netrc's place would block the open until something writes to it: it is
// refused at once. The wait is bounded: a hanging load is released by a writer and fails.
TEST(Netrc, RefusesAFifoWithoutWaiting) {
  char dir[] = "/tmp/orv-netrc-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/netrc";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  std::string error;
  SessionCredentials credentials;
  auto load = std::async(std::launch::async, [&] { return LoadNetrc(path, credentials, error); });
  if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    ADD_FAILURE() << "LoadNetrc still waits on the FIFO after 5 s";
  }
  EXPECT_FALSE(load.get());
  EXPECT_EQ(error, path + ": not a regular file (a FIFO); refused");
  ::unlink(path.c_str());
  error.clear();
  EXPECT_FALSE(LoadNetrc(dir, credentials, error));  // a directory, likewise
  EXPECT_EQ(error, std::string(dir) + ": not a regular file (a directory); refused");
  ::rmdir(dir);
}

TEST(Netrc, RefusesAFileOthersCanReadAndAppliesAPrivateOne) {
  char dir[] = "/tmp/orv-netrc-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/netrc";
  {
    std::ofstream out(path);
    out << "machine 10.9.8.7 login cam7 password pw7\nmachine 02:00:00:00:00:0B login cam11 password pw11\n";
  }
  SessionCredentials credentials(DeviceCredentials{"site", "site-pw"});
  const DeviceCredentials before = credentials.Default();
  for (mode_t mode : {0644, 0640, 0604, 0660}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    std::string error;
    EXPECT_FALSE(LoadNetrc(path, credentials, error));
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
    EXPECT_FALSE(credentials.HasCamera("10.9.8.7"));
  }
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  std::string error;
  ASSERT_TRUE(LoadNetrc(path, credentials, error)) << error;

  CameraRecord by_address;
  CopyText(by_address.ip_address, "10.9.8.7");
  EXPECT_EQ(credentials.For(by_address).user, "cam7");
  EXPECT_EQ(credentials.For(by_address).password, "pw7");
  CameraRecord by_mac;  // MAC keys match in any case, before the address
  CopyText(by_mac.ip_address, "10.9.8.7");
  const uint8_t mac[6] = {2, 0, 0, 0, 0, 0x0b};
  std::copy(mac, mac + 6, by_mac.mac);
  EXPECT_EQ(credentials.For(by_mac).user, "cam11");
  CameraRecord other;
  CopyText(other.ip_address, "10.9.8.8");
  EXPECT_EQ(credentials.For(other).user, before.user);

  ::unlink(path.c_str());
  ::rmdir(dir);
}

}  // namespace
}  // namespace orv::cli
