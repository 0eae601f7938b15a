#include "base/BlockingSends.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace orv {
namespace {

using namespace std::chrono_literals;

// Waits (bounded) until `sends` holds `n` open sends.
bool WaitForPending(BlockingSends& sends, size_t n) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (sends.Pending() != n && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  return sends.Pending() == n;
}

TEST(BlockingSends, SenderGetsTheResultOfTheWork) {
  BlockingSends sends;
  for (bool result : {true, false}) {
    BlockingSends::SendPtr send = sends.Open();
    ASSERT_TRUE(send);
    std::thread receiver([&] {
      ASSERT_TRUE(sends.Begin(send));
      sends.Finish(send, result);
    });
    EXPECT_EQ(sends.Wait(send), result);
    receiver.join();
    EXPECT_EQ(sends.Pending(), 0u);
  }
}

TEST(BlockingSends, CancelReleasesAWaitingSenderAndTheWorkNeverRuns) {
  BlockingSends sends;
  BlockingSends::SendPtr send = sends.Open();
  ASSERT_TRUE(send);
  std::atomic<int> got{-1};
  std::thread sender([&] { got = sends.Wait(send) ? 1 : 0; });
  ASSERT_TRUE(WaitForPending(sends, 1));
  sends.Cancel();
  sender.join();
  EXPECT_EQ(got, 0);
  EXPECT_FALSE(sends.Begin(send));  // the receiver's thread reaches it late: no work
  EXPECT_EQ(sends.Pending(), 0u);
  EXPECT_TRUE(sends.IsCancelled());
  EXPECT_FALSE(sends.Open());  // every later send fails at once
}

TEST(BlockingSends, WorkBegunBeforeTheCancelKeepsItsResult) {
  BlockingSends sends;
  BlockingSends::SendPtr send = sends.Open();
  ASSERT_TRUE(sends.Begin(send));
  std::atomic<int> got{-1};
  std::thread sender([&] { got = sends.Wait(send) ? 1 : 0; });
  sends.Cancel();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(got, -1);  // still waiting for the work's end
  EXPECT_EQ(sends.Pending(), 1u);
  sends.Finish(send, true);
  sender.join();
  EXPECT_EQ(got, 1);
  EXPECT_EQ(sends.Pending(), 0u);
}

TEST(BlockingSends, ManySendersAtOnceAllComplete) {
  BlockingSends sends;
  constexpr int kSenders = 16;
  std::atomic<int> succeeded{0};
  std::vector<std::thread> senders;
  std::vector<BlockingSends::SendPtr> opened(kSenders);
  for (int i = 0; i < kSenders; ++i) {
    opened[i] = sends.Open();
    senders.emplace_back([&, i] {
      if (sends.Wait(opened[i])) ++succeeded;
    });
  }
  for (int i = 0; i < kSenders; ++i) {
    ASSERT_TRUE(sends.Begin(opened[i]));
    sends.Finish(opened[i], i % 2 == 0);
  }
  for (std::thread& t : senders) t.join();
  EXPECT_EQ(succeeded, kSenders / 2);
  EXPECT_EQ(sends.Pending(), 0u);
}

}  // namespace
}  // namespace orv
