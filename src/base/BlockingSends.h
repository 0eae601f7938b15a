#pragma once
// The bookkeeping of blocking sends from worker threads to a receiver's thread, without the
// transport: a sender opens a send, hands the send to the receiver's thread by whatever
// means (the app's messenger posts it to the Qt event loop) and waits; the receiver's
// thread begins it, runs the work and finishes it with a result.
//
// Cancel: a thread that sends to the receiver must never meet a receiver that waits for it
// (StopDiscovery and StopPool join such threads). Cancel() releases every open send whose
// work has not begun with false (its Begin then returns false, so the work never runs) and
// makes every later Open fail. A send whose work has begun keeps its real result: a true
// result may mean the receiver took ownership of something the sender holds.
//
// Threads: every call from any thread. lock_ guards cancelled_, pending_ and the state of
// every open send, so no path holds two locks.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>

namespace orv {

class BlockingSends {
 public:
  struct Send;  // one open send; shared by the sender and the receiver's thread
  using SendPtr = std::shared_ptr<Send>;

  BlockingSends() = default;
  BlockingSends(const BlockingSends&) = delete;
  BlockingSends& operator=(const BlockingSends&) = delete;

  // Sender: a new open send, or null once cancelled.
  SendPtr Open();
  // Sender: waits until the send is finished or cancelled; its result, false when cancelled.
  bool Wait(const SendPtr& send);
  // Receiver's thread: false when the send was cancelled (the work must not run).
  bool Begin(const SendPtr& send);
  // Receiver's thread, after the work: releases the sender with `result`.
  void Finish(const SendPtr& send, bool result);

  void Cancel();
  bool IsCancelled();
  // Open sends whose sender is still waiting.
  size_t Pending();

 private:
  std::mutex lock_;
  std::condition_variable done_cv_;
  bool cancelled_ = false;
  std::set<SendPtr> pending_;
};

}  // namespace orv
