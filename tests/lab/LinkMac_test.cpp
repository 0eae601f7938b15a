// The lab's link as the PC's kernel sees it: every simulated camera's address has the
// camera's own MAC in the PC's neighbour table, the MAC follows a camera that moves, and an
// address without a camera is still answered at once, with the camera namespace's MAC.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>

#include "CliProcess.h"
#include "LabCameras.h"
#include "NetLab.h"
#include "base/Ipv4.h"
#include "protocols/vendor/Datagrams.h"

namespace orv::lab {
namespace {

constexpr int kNet = 41;
constexpr uint16_t kNoListener = 81;  // no camera serves this port

std::string Lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// The complete entries of the PC's neighbour table on `device`: address -> MAC.
std::map<std::string, std::string> Neighbours(const std::string& device) {
  std::map<std::string, std::string> entries;
  std::istringstream in(ReadFileText("/proc/net/arp"));
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string ip, type, flags, mac, mask, dev;
    if ((fields >> ip >> type >> flags >> mac >> mask >> dev) && dev == device && flags == "0x2") entries[ip] = mac;
  }
  return entries;
}

// The MAC the PC's table gives `ip` on `device` once it shows `want` (or the time is up).
std::string WaitForNeighbour(const std::string& device, const std::string& ip, const std::string& want,
                             int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto entries = Neighbours(device);
    const auto it = entries.find(ip);
    const std::string have = it == entries.end() ? "" : it->second;
    if (have == want || std::chrono::steady_clock::now() > deadline) return have;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

struct Connect {
  int error = -1;  // 0: connected; else the errno of the attempt (ETIMEDOUT after the limit)
  long long ms = 0;
};

// A TCP connect to ip:port, given at most `limit_ms`.
Connect TryConnect(const std::string& ip, uint16_t port, int limit_ms) {
  Connect result;
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, ip.c_str(), &to.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    result.error = 0;
  } else if (errno != EINPROGRESS) {
    result.error = errno;
  } else {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, limit_ms) == 1) {
      socklen_t len = sizeof result.error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result.error, &len);
    } else {
      result.error = ETIMEDOUT;
    }
  }
  ::close(fd);
  result.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  return result;
}

class LinkMacLab : public ::testing::Test {
 protected:
  void SetUp() override {
    cameras_ = MakeCameras(kNet, 3);
    for (LabCamera& c : cameras_) c.port = 80;
    auto devices = cameras_;
    // Devices beside the three: an impostor of the first camera at an address of its own,
    // and a device of another MAC on the third camera's address, listed after it.
    LabCamera impostor = cameras_[0];
    impostor.name = "impostor";
    impostor.ip = SubnetAddress(kNet, 30);
    impostor.extra = "impostor=" + cameras_[0].MacText();
    LabCamera second = cameras_[2];
    second.name = "second";
    second.mac[5] = 0x0F;
    devices.push_back(impostor);
    devices.push_back(second);
    std::string error;
    net_ = StartCameras(lab_, kNet, devices, &error);
    ASSERT_NE(net_, nullptr) << error;
  }

  NetLab lab_;
  NetLab::Network* net_ = nullptr;
  std::vector<LabCamera> cameras_;
};

TEST_F(LinkMacLab, EachCameraHasItsOwnMacAndEveryOtherAddressIsAnsweredAtOnce) {
  // A full discovery reads every camera's firmware over HTTP: the PC asks for each address.
  const CliRun run = RunCli({"discover", "--full", "--tsv"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const LabCamera& c : cameras_)
    ASSERT_NE(run.out.find(c.ip + "\t" + c.name + "\t"), std::string::npos) << run.out;
  const auto found = Neighbours(net_->pc_if);
  for (const LabCamera& c : cameras_) {
    const auto it = found.find(c.ip);
    ASSERT_NE(it, found.end()) << c.ip;
    EXPECT_EQ(it->second, Lower(c.MacText())) << c.ip;
  }

  // Addresses the PC asks for itself: what holds each on the link.
  struct AddressCase {
    const char* label;
    std::string ip;
    uint16_t port;
    int error;  // of the connect
    std::string mac;
  };
  const AddressCase cases[] = {
      {"a camera", cameras_[1].ip, 80, 0, Lower(cameras_[1].MacText())},
      {"an impostor (its own adapter)", SubnetAddress(kNet, 30), kNoListener, ECONNREFUSED, net_->cam_mac},
      {"two devices on one address (the first)", cameras_[2].ip, kNoListener, ECONNREFUSED,
       Lower(cameras_[2].MacText())},
      {"an address without a camera", SubnetAddress(kNet, 200), kNoListener, ECONNREFUSED, net_->cam_mac},
      {"the camera namespace's own", net_->cam_address, kNoListener, ECONNREFUSED, net_->cam_mac},
  };
  for (const AddressCase& k : cases) {
    // Unanswered, the kernel gives up on an address after 3 s (EHOSTUNREACH).
    const Connect c = TryConnect(k.ip, k.port, 5000);
    EXPECT_EQ(c.error, k.error) << k.label << ": " << std::strerror(c.error);
    EXPECT_LT(c.ms, 1000) << k.label;
    EXPECT_EQ(Neighbours(net_->pc_if)[k.ip], k.mac) << k.label;
  }
}

TEST_F(LinkMacLab, TheMacFollowsACameraThatMoves) {
  const LabCamera& camera = cameras_[0];
  const std::string to = SubnetAddress(kNet, 77);
  // The PC knows the new address already, as the camera namespace's.
  ASSERT_EQ(TryConnect(to, kNoListener, 5000).error, ECONNREFUSED);
  ASSERT_EQ(Neighbours(net_->pc_if)[to], net_->cam_mac);
  ASSERT_EQ(TryConnect(camera.ip, 80, 5000).error, 0);
  ASSERT_EQ(Neighbours(net_->pc_if)[camera.ip], Lower(camera.MacText()));

  ASSERT_TRUE(SetIpByDatagram(net_->pc_address.c_str(), camera.mac, Addressing::Static, ParseDottedNet(to.c_str()),
                              ParseDottedNet("255.255.255.0"), ParseDottedNet(camera.gateway.c_str())));
  // The camera announces itself there: the PC's entry changes before it is used again.
  EXPECT_EQ(WaitForNeighbour(net_->pc_if, to, Lower(camera.MacText()), 2000), Lower(camera.MacText()));
  EXPECT_EQ(TryConnect(to, 80, 5000).error, 0);
  EXPECT_EQ(Neighbours(net_->pc_if)[to], Lower(camera.MacText()));
  // A discovery finds it there, and the table agrees with its reply.
  const CliRun run = RunCli({"discover", "--tsv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(to + "\t" + camera.name + "\t"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(camera.MacText()), std::string::npos) << run.out;
}

}  // namespace
}  // namespace orv::lab
