// The sweep of TCP connects over a range, on loopback: which addresses and ports it reports,
// that it visits every address up to the last one, and that a stop ends it.
#include "net/ConnectSweep.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <vector>

#include "base/Ipv4.h"

namespace orv {
namespace {

// A listening socket on `address`:`port` (0: a free one); never accepts, the kernel
// completes the connections.
struct ListenSocket {
  ListenSocket(const char* address, uint16_t wanted) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ParseDottedHost(address));
    a.sin_port = htons(wanted);
    socklen_t length = sizeof a;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 64) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
      port = ntohs(a.sin_port);
  }
  ~ListenSocket() {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
  uint16_t port = 0;
};

using Found = std::map<std::string, std::vector<uint16_t>>;

bool Sweep(const ConnectSweep::Options& options, uint32_t first, uint32_t last, Found& found, int* asked = nullptr,
           int stop_fd = -1) {
  ConnectSweep sweep(options);
  return sweep.Run(
      first, last, stop_fd,
      [&] {
        if (asked) ++*asked;
        return true;
      },
      [&](uint32_t address, std::vector<uint16_t> ports) {
        EXPECT_EQ(found.count(FormatDottedHost(address)), 0u) << "reported twice";
        found[FormatDottedHost(address)] = std::move(ports);
      });
}

TEST(ConnectSweep, ReportsTheAddressesThatAcceptWithTheirPortsInListOrder) {
  ListenSocket second("127.0.7.15", 0);
  ASSERT_NE(second.port, 0);
  ListenSocket first("127.0.7.16", 0);
  ASSERT_NE(first.port, 0);
  ListenSocket both("127.0.7.16", second.port);
  ASSERT_EQ(both.port, second.port);
  // 127.0.7.15 accepts only the list's second port; 127.0.7.16 both (listed in the list's
  // order, not the order they answered); the rest of the range refuses.
  ConnectSweep::Options options;
  options.ports = {first.port, second.port};
  Found found;
  ASSERT_TRUE(Sweep(options, ParseDottedHost("127.0.7.1"), ParseDottedHost("127.0.7.40"), found));
  EXPECT_EQ(found, (Found{{"127.0.7.15", {second.port}}, {"127.0.7.16", {first.port, second.port}}}));
}

TEST(ConnectSweep, VisitsEveryAddressUpToTheLastOne) {
  // Also through 255.255.255.255, where the address cannot grow further; with a socket
  // budget of one address at a time.
  ConnectSweep::Options options;
  options.ports = {80};
  options.max_sockets = 1;
  Found found;
  int asked = 0;
  EXPECT_TRUE(Sweep(options, 0xFFFFFFFAu, 0xFFFFFFFFu, found, &asked));
  EXPECT_EQ(asked, 6);
  EXPECT_TRUE(found.empty());
}

TEST(ConnectSweep, AStopEndsTheSweep) {
  const int stop = ::eventfd(1, EFD_CLOEXEC);  // readable already
  ASSERT_GE(stop, 0);
  ConnectSweep::Options options;
  options.ports = {80};
  Found found;
  EXPECT_FALSE(Sweep(options, ParseDottedHost("127.0.0.1"), ParseDottedHost("127.255.255.254"), found, nullptr, stop));
  ::close(stop);
}

}  // namespace
}  // namespace orv
