#pragma once
// Finds cameras and hands each one to a DiscoveryReceiver.
//
// Broadcast mode: a sender thread runs `retry count` passes; in each it broadcasts the
// discovery request on every local adapter and reads replies until one second passes
// without an accepted one (datagrams of other sizes or headers are read off and counted in
// `datagrams_ignored`; they neither end the pass nor keep it open). Unicast mode: the sender
// thread makes one record per address of a range, and the engine's worker pool probes each
// through the engine's CameraQueries (HTTP in the app). A full discovery also queues a
// full-info query for every delivered camera. A dispatcher thread takes records off the
// pending queue, drops duplicates and delivers the rest.
//
// Threads and locks:
// - StartDiscovery, StopDiscovery, IsDiscoveryBusy and destruction: the owner's thread, the
//   one that made the engine (the UI thread in the app); StartDiscovery and StopDiscovery
//   check it. StopDiscovery cancels the running queries' exchanges, then waits for both
//   threads and for running pool jobs.
//   The receiver's synchronous calls come from those threads, so a receiver whose calls
//   need the owner's thread must be able to release them before StopDiscovery is called on
//   a busy engine (the app's messenger cancels pending sends at shutdown).
// - queue_lock_ guards pending_ and delivering_; event_lock_ guards the stop and queue flags.
//   No path holds both.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "discovery/CameraQueries.h"
#include "discovery/CameraRecord.h"
#include "discovery/Contract.h"
#include "discovery/DiscoveryReceiver.h"
#include "discovery/UdpSocket.h"
#include "discovery/WorkerPool.h"

namespace orv {

struct DiscoveryStats {
  uint64_t requests_sent = 0;    // discovery requests that went out
  uint64_t replies_accepted = 0; // 108-byte replies turned into records
  uint64_t datagrams_ignored = 0;
  int receive_buffer_bytes = 0;  // of the last discovery socket
};

class DiscoveryEngine {
 public:
  // `queries` completes records over the network; it must outlive the engine.
  explicit DiscoveryEngine(CameraQueries& queries);
  ~DiscoveryEngine();
  DiscoveryEngine(const DiscoveryEngine&) = delete;
  DiscoveryEngine& operator=(const DiscoveryEngine&) = delete;

  // mode 0: broadcast; nonzero: unicast over range_start..range_end (host order, inclusive).
  bool StartDiscovery(int32_t mode, uint32_t range_start, uint32_t range_end, int32_t full_info,
                      int32_t retry_count, DiscoveryReceiver* receiver);
  void StopDiscovery();
  bool IsDiscoveryBusy();

  DiscoveryStats Stats();
  // Receive buffer asked for each discovery socket (replies of a large site arrive in a burst).
  static constexpr int kReceiveBufferBytes = 8 * 1024 * 1024;

 private:
  void SenderMain();
  void RunBroadcastPasses();
  void RunUnicastEnumeration();
  void ReceiveReplies(const std::string& local_address);
  void DispatcherMain();
  bool Deliver(CameraRecordPtr record);
  void Enqueue(CameraRecordPtr record);
  void EnqueueBatch(std::vector<CameraRecordPtr>& records);  // empties `records`
  // Records handed to the dispatcher at once while replies keep arriving.
  static constexpr size_t kReceiveBatch = 64;
  bool StopRequested();
  bool WaitForUnicastRoom();  // false when a stop was asked
  // Records of a unicast range queued or waiting for a probe, at most.
  static constexpr size_t kUnicastBacklog = 1024;

  CameraQueries& queries_;
  ThreadOwner owner_;
  // Every query job points at it; StopDiscovery sets it so running exchanges end at once.
  std::atomic<bool> queries_cancelled_{false};

  int32_t mode_ = 0;
  uint32_t range_start_ = 0;
  uint32_t range_end_ = 0;
  int32_t full_info_ = 1;
  int32_t retry_count_ = 1;
  DiscoveryReceiver* receiver_ = nullptr;

  std::thread sender_;
  std::thread dispatcher_;
  std::atomic<bool> sender_running_{false};

  std::mutex event_lock_;
  std::condition_variable event_cv_;
  bool stop_ = false;
  bool queued_ = false;
  int stop_fd_ = -1;  // eventfd, readable once stop is asked: wakes a waiting receive loop

  std::set<std::string> adapters_;  // sender thread only
  UdpSocket socket_;                // sender thread only (kept open until the next run)

  std::mutex queue_lock_;
  std::deque<CameraRecordPtr> pending_;
  bool delivering_ = false;  // the dispatcher holds a record it has not delivered yet

  WorkerPool pool_;

  std::mutex stats_lock_;
  DiscoveryStats stats_;
};

}  // namespace orv
