// The engine without cameras: its threads, busy test and stop, driven through unicast
// enumeration on loopback: a listener on 0.0.0.0 accepts connections to every address of
// 127.0.0.0/8 on its port, so a record is made for each address of a range there.
#include "discovery/DiscoveryEngine.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/Ipv4.h"
#include "ops/CameraSession.h"
#include "ops/DeviceQueries.h"

namespace orv {
namespace {

using namespace std::chrono_literals;

// Blocks in IsNewCamera until released, and counts what it was shown.
class GateReceiver : public DiscoveryReceiver {
 public:
  bool IsNewCamera(const CameraRecord&) override {
    std::unique_lock<std::mutex> lock(m_);
    ++seen_;
    cv_.notify_all();
    cv_.wait(lock, [this] { return open_; });
    return false;  // reject: the record is deleted by the engine
  }
  CameraId DeliverCamera(CameraRecordPtr) override { return 0; }
  void CameraUpdated(const CameraUpdate&) override {}
  void PassStarted(int) override { ++passes_; }

  void Open() {
    std::lock_guard<std::mutex> lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  bool WaitSeen(int n) {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, 10s, [&] { return seen_ >= n; });
  }
  int Seen() {
    std::lock_guard<std::mutex> lock(m_);
    return seen_;
  }
  std::atomic<int> passes_{0};

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int seen_ = 0;
  bool open_ = false;
};

// Accepts (and closes) connections to any local address on a port of its own.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 4096) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
          const int client = ::accept(fd_, nullptr, nullptr);
          if (client >= 0) ::close(client);
        }
      }
    });
  }
  ~Listener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

bool WaitIdle(DiscoveryEngine& engine) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (engine.IsDiscoveryBusy()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(DiscoveryEngine, StaysBusyWhileTheLastRecordIsBeingDelivered) {
  GateReceiver receiver;
  CameraSession session;
  DiscoveryEngine& engine = session.Engine();
  Listener listener;
  ASSERT_NE(listener.port(), 0);
  engine.SetRangePorts({listener.port()});
  const uint32_t a = ParseDottedHost("127.99.0.1");
  ASSERT_TRUE(engine.StartDiscovery(1, a, a, 0, 1, &receiver));
  ASSERT_TRUE(receiver.WaitSeen(1));
  // The sender has ended and the queue is empty, but the record is still in the dispatcher.
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(engine.IsDiscoveryBusy());
    std::this_thread::sleep_for(5ms);
  }
  receiver.Open();
  EXPECT_TRUE(WaitIdle(engine));
  engine.StopDiscovery();
  EXPECT_EQ(receiver.passes_, 0);  // unicast mode sends no pass message
}

TEST(DiscoveryEngine, StopDeletesRecordsStillQueued) {
  GateReceiver receiver;
  CameraSession session;
  DiscoveryEngine& engine = session.Engine();
  Listener listener;
  ASSERT_NE(listener.port(), 0);
  engine.SetRangePorts({listener.port()});
  // 1000 records; the dispatcher is held at the first one.
  ASSERT_TRUE(
      engine.StartDiscovery(1, ParseDottedHost("127.99.0.0"), ParseDottedHost("127.99.3.231"), 0, 1, &receiver));
  ASSERT_TRUE(receiver.WaitSeen(1));
  // StopDiscovery asks the threads to stop before it waits for them; the gate opens a
  // moment later, and the dispatcher must then find the stop request and deliver no more.
  std::thread opener([&] {
    std::this_thread::sleep_for(200ms);
    receiver.Open();
  });
  engine.StopDiscovery();  // waits for the dispatcher, then deletes the queue (ASan would see a leak)
  opener.join();
  EXPECT_EQ(receiver.Seen(), 1);
  EXPECT_FALSE(engine.IsDiscoveryBusy());
}

TEST(DiscoveryEngine, StopEndsTheEnumerationOfAWideRange) {
  // Sixteen million addresses, every one answering: the enumeration must wait for its
  // probes instead of queueing them all, and must end when asked.
  GateReceiver receiver;
  CameraSession session;
  DiscoveryEngine& engine = session.Engine();
  Listener listener;
  ASSERT_NE(listener.port(), 0);
  engine.SetRangePorts({listener.port()});
  ASSERT_TRUE(
      engine.StartDiscovery(1, ParseDottedHost("127.0.0.1"), ParseDottedHost("127.255.255.254"), 0, 1, &receiver));
  ASSERT_TRUE(receiver.WaitSeen(1));
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(engine.IsDiscoveryBusy());
  std::thread opener([&] {
    std::this_thread::sleep_for(100ms);
    receiver.Open();
  });
  const auto start = std::chrono::steady_clock::now();
  engine.StopDiscovery();
  opener.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_FALSE(engine.IsDiscoveryBusy());
}

TEST(DiscoveryEngine, StopWhenNothingRunsIsHarmless) {
  CameraSession session;
  DiscoveryEngine& engine = session.Engine();
  engine.StopDiscovery();
  engine.StopDiscovery();
  EXPECT_FALSE(engine.IsDiscoveryBusy());
}

}  // namespace
}  // namespace orv
