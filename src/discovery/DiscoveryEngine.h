#pragma once
// Finds cameras and hands each one to a DiscoveryReceiver.
//
// The protocols are registered, not built in: the engine's owner gives it one
// BroadcastDiscoverer (a request broadcast to a port, replies of a fixed size) and one
// MulticastDiscoverer (a probe to a multicast group, answers that list devices) with
// AddDiscoverer; at most one of each kind. The engine owns the sockets, threads, caps and
// deliveries; the discoverers know the bytes.
//
// Broadcast mode: a sender thread runs `retry count` passes; in each it broadcasts the
// broadcast discoverer's request on every local adapter and reads replies until one second
// passes without a new camera: only a reply or ProbeMatch that the dispatcher has parsed and
// taken as a camera not seen before restarts that second. Datagrams of other sizes or headers,
// answers to another probe, junk that merely quotes the probe's message ID and repeats of
// an answer already taken (any host can send them) are read off and counted, and neither
// end the pass nor keep it open. Whatever keeps arriving, a discovery's passes end
// kPassTimeLimit x `retry count` after it began (`time_limit_reached` says so); what was
// found by then is kept.
//
// Bounds on what one discovery lists: at most the multicast discoverer's
// MaxMatchesPerMessage entries of an answer and kMaxMatchesPerSender cameras from one sender
// are taken, and at most kMaxRows cameras are delivered in all; the rest are counted
// (`matches_dropped`, `rows_dropped`), not listed.
// Sockets bound to 0.0.0.0 serve the whole discovery (see UdpSocket.h): they hear replies
// sent by unicast and by broadcast, and tell the adapter of each.
//
// Whoever answers names an address: each record carries the answer's sender and how far
// its address can be trusted (ClaimedAddressTrust). Only a confirmed address gets queries.
//
// A site's replies arrive in one burst, and what the receive buffers cannot hold is lost.
// A normal user's buffer is small (net.core.rmem_max; 208 KiB on a stock system, about
// 330 replies), and on a busy desktop the reading thread is not always scheduled in time.
// So the sender thread only moves datagrams into memory (recvmmsg, a check of length and
// header, a copy), the dispatcher makes the records; and the request's port is shared by
// kReceiveSockets sockets (SO_REUSEPORT), over which the kernel spreads the replies by
// sender, so that the burst has that many buffers to fill. Only the first socket takes
// broadcast replies (every socket gets a copy of those).
//
// Unicast mode: the sender thread sweeps the range with non-blocking connects on every port
// of the range's port list (ConnectSweep: thousands in flight, each with its own
// kRangeConnectLimitMs), and makes one record per address that accepted a connection, with
// the ports that did, in the list's order. The engine's worker pool probes each record
// through the engine's CameraQueries (HTTP in the app), on those ports in turn. A full discovery also queues a
// full-info query for every delivered camera. A dispatcher thread takes records off the pending queue, drops duplicates
// and delivers the rest.
//
// ONVIF: with kProtocolOnvif a broadcast discovery also sends, from every adapter, the
// multicast discoverer's probe (WS-Discovery: to 239.255.255.250:3702) with the multicast
// interface set to the adapter, TTL 1, in the same pass and under the same second of
// silence; the probe's socket asks for the same receive buffer, for the same burst of
// answers. The dispatcher parses each answer through the discoverer (each device endpoint
// once) and a pool job has the discoverer ask the device service for its identity, MAC and
// addressing, then delivers it. A camera that answers both protocols is one record: the
// first delivered keeps its row and gains the other protocol's bit in `found_by` (same
// address, and same MAC where both know it, and the same sender: an address named by another
// host never merges with, takes over or hides the row of the camera that answers from it;
// the claim is listed apart, marked).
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
//   No path holds both. queue_lock_ also guards raw_ and raw_onvif_.
// - index_lock_ guards delivered_ (cameras delivered in this discovery, by address); it is
//   held across a delivery so that two protocols never deliver the same camera twice. It
//   is never taken with queue_lock_ or event_lock_ held.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/Contract.h"
#include "base/WorkerPool.h"
#include "discovery/BroadcastDiscoverer.h"
#include "discovery/CameraQueries.h"
#include "discovery/DiscoveryProtocols.h"
#include "discovery/DiscoveryReceiver.h"
#include "discovery/MulticastDiscoverer.h"
#include "discovery/PortList.h"
#include "model/CameraRecord.h"
#include "net/Adapters.h"
#include "net/UdpSocket.h"

namespace orv {

struct DiscoveryStats {
  uint64_t requests_sent = 0;       // discovery requests that went out
  uint64_t replies_accepted = 0;    // replies that passed the broadcast discoverer's check
  uint64_t datagrams_ignored = 0;   // wrong length or header
  uint64_t replies_dropped = 0;     // accepted while the dispatcher's backlog was full
  uint64_t probes_sent = 0;         // WS-Discovery probes that went out
  uint64_t probe_matches = 0;       // ProbeMatches datagrams taken (before parsing)
  uint64_t matches_dropped = 0;     // ProbeMatch entries past the caps of a message or a sender
  size_t matches_per_message = 0;   // the cap of a message (the multicast discoverer's)
  uint64_t rows_dropped = 0;        // cameras past kMaxRows, not delivered
  bool time_limit_reached = false;  // the passes ended at their time limit, not in silence
  int receive_buffer_bytes = 0;     // of each discovery socket
  int receive_sockets = 0;          // sockets sharing the request's port
};

// What a discovery left out or cut short, one sentence each (empty when nothing): the time
// limit, ProbeMatch entries dropped, rows past the cap. Shown by the app and the CLI.
std::vector<std::string> DiscoveryLimitNotes(const DiscoveryStats& stats, int retry_count);

class DiscoveryEngine {
 public:
  // `queries` completes records over the network; it must outlive the engine.
  explicit DiscoveryEngine(CameraQueries& queries);
  ~DiscoveryEngine();
  DiscoveryEngine(const DiscoveryEngine&) = delete;
  DiscoveryEngine& operator=(const DiscoveryEngine&) = delete;

  // Registers the discovery protocols, one of each kind (a second replaces the first): the
  // owner's thread, before the first start. Not owned; each must outlive the engine. A kind
  // left out is not used whatever SetProtocols asks.
  void AddDiscoverer(BroadcastDiscoverer& discoverer);
  void AddDiscoverer(MulticastDiscoverer& discoverer);

  // mode 0: broadcast; nonzero: unicast over range_start..range_end (host order, inclusive).
  bool StartDiscovery(int32_t mode, uint32_t range_start, uint32_t range_end, int32_t full_info, int32_t retry_count,
                      DiscoveryReceiver* receiver);
  void StopDiscovery();
  // Asks a running discovery to end without waiting for it (the user's Stop): the receive
  // under way ends at once, no further pass, probe or query starts, and records not yet
  // delivered are dropped; what was delivered stays with the receiver. The engine stays
  // busy until the deliveries and jobs under way are over; StopDiscovery then joins. Safe
  // on the owner's thread while the receiver's calls wait for that thread.
  void RequestStop();
  bool IsDiscoveryBusy();
  // The ports a unicast range probes at each address, in order (the first that answers as
  // a camera is the camera's port); {80} until set. Owner's thread, for the next start.
  void SetRangePorts(std::vector<uint16_t> ports);
  // The same with HTTPS ports: a camera found on one is asked over HTTPS, then and later.
  void SetRangeEntries(const std::vector<RangePort>& ports);
  // The protocols a broadcast discovery uses (kProtocolAll until set). Owner's thread, for
  // the next start.
  void SetProtocols(uint32_t protocols);

  DiscoveryStats Stats();
  // Receive buffer asked for each discovery socket (replies of a large site arrive in a burst).
  static constexpr int kReceiveBufferBytes = 8 * 1024 * 1024;
  // A discovery's passes end at the latest this long x the retry count after its start.
  static constexpr int kPassTimeLimitMs = 10000;
  // Cameras one WS-Discovery sender may announce in one discovery (a camera is one, a
  // recorder answering for its channels a few dozen).
  static constexpr size_t kMaxMatchesPerSender = 64;
  // A range's connect to one port of one address waits this long, as the HTTP queries'
  // own connects do.
  static constexpr int kRangeConnectLimitMs = 1000;
  // Cameras one discovery delivers, far above any site.
  static constexpr size_t kMaxRows = 100000;

 private:
  void SenderMain();
  void RunBroadcastPasses();
  void RunUnicastEnumeration();
  void ReceiveReplies(const Adapter& adapter);
  bool OpenSockets();  // false when not even the first one opens
  void DispatcherMain();
  // Dispatcher: the cameras of one ProbeMatches datagram, each endpoint once.
  void HandleProbeMatches(const std::string& xml, const char* local_address, uint32_t source);
  // Pool job: completes a probed camera through the multicast discoverer, then delivers it.
  static int RunOnvifQuery(struct OnvifJob* job);
  void DeliverOnvif(CameraRecordPtr record);
  // What the index keeps of a delivered camera: its id and what tells it apart at its
  // address. The records themselves are the receiver's, never read here.
  struct DeliveredCamera {
    DeliveredCamera(const CameraRecord& record, CameraId given);
    CameraId id = 0;
    std::string reply_source;
    AddressTrust address_trust = AddressTrust::kConfirmed;
    uint8_t mac[6] = {};
  };
  // Index of delivered cameras: the same camera's entry, or null.
  const DeliveredCamera* FindDelivered(const CameraRecord& record);  // index_lock_ held
  bool Deliver(CameraRecordPtr record);
  // Counts a delivery against kMaxRows: false (and counted as dropped) past it.
  bool TakeRow();
  void GiveBackRow();
  // Dispatcher: a new camera was taken; the pass's second of silence starts again.
  void NoteNewCamera();

  void Enqueue(CameraRecordPtr record);
  // A reply as received: its bytes (the first reply_size_), the adapter it came in on and
  // its sender.
  struct RawReply {
    uint8_t bytes[kMaxBroadcastReplyBytes];
    char local_address[16];
    uint32_t source;  // network order
  };
  // Dispatcher: the record of a reply, with its sender and address trust; null if none.
  CameraRecordPtr ParseReply(const RawReply& reply) const;
  // Reads the waiting datagrams of socket `index` (one recvmmsg) and hands the replies to
  // the dispatcher. The datagram count, or -1 on a receive error.
  int DrainSocket(size_t index, const Adapter& adapter, std::vector<RawReply>& replies);
  struct RawProbeMatch {
    std::string xml;
    char local_address[16];
    uint32_t source;  // network order
  };
  // Reads the waiting WS-Discovery answers (one recvmmsg) and hands them to the
  // dispatcher; count or -1.
  int DrainProbeMatches(const Adapter& adapter);
  // Hands `replies` to the dispatcher (one lock for all); empties it.
  void EnqueueRaw(std::vector<RawReply>& replies);
  // Datagrams taken by one receive call.
  static constexpr size_t kReceiveBatch = 256;
  // Replies waiting for the dispatcher, at most (about 10 MiB).
  static constexpr size_t kRawBacklog = 65536;
  bool StopRequested();
  // Sets the stop flags and wakes the threads' waits; joins nothing.
  void SignalStop();
  // Sender thread: whether the sweep may start another address (false once stop is asked).
  bool HasUnicastRoom();
  // Records of a unicast range queued or waiting for a probe, at most.
  static constexpr size_t kUnicastBacklog = 1024;

  CameraQueries& queries_;
  // Registered before the first start, then read only; not owned.
  BroadcastDiscoverer* broadcast_ = nullptr;
  MulticastDiscoverer* multicast_ = nullptr;
  size_t reply_size_ = 0;  // broadcast_'s, asked once
  ThreadOwner owner_;
  // Every query job points at it; StopDiscovery sets it so running exchanges end at once.
  std::atomic<bool> queries_cancelled_{false};

  int32_t mode_ = 0;
  uint32_t range_start_ = 0;
  uint32_t range_end_ = 0;
  int32_t full_info_ = 1;
  int32_t retry_count_ = 1;
  std::vector<uint16_t> range_ports_{80};
  std::set<uint16_t> range_tls_ports_;  // those of range_ports_ that speak HTTPS
  uint32_t protocols_ = kProtocolAll;
  DiscoveryReceiver* receiver_ = nullptr;

  std::thread sender_;
  std::thread dispatcher_;
  std::atomic<bool> sender_running_{false};
  // Set by RequestStop and StopDiscovery: the dispatcher takes no further record. Read
  // under queue_lock_ where it decides, with delivering_, whether the engine is busy.
  std::atomic<bool> stop_asked_{false};

  std::mutex event_lock_;
  std::condition_variable event_cv_;
  bool stop_ = false;
  bool queued_ = false;
  int stop_fd_ = -1;  // eventfd, readable once stop is asked: wakes a waiting receive loop

  static constexpr size_t kReceiveSockets = 8;
  std::vector<Adapter> adapters_;  // sender thread only
  // This PC's addresses, never contacted: set by StartDiscovery before the threads start,
  // then read only.
  std::set<std::string> own_addresses_;
  // Sender thread only (kept open until the next run); sockets_[0] sends.
  std::array<UdpSocket, kReceiveSockets> sockets_;
  size_t socket_count_ = 0;
  DatagramBatch batch_{kReceiveBatch, kMaxBroadcastReplyBytes + 1};  // sender thread only
  // The multicast probe's socket, its batch and message id (sender thread only).
  static constexpr size_t kProbeMatchSlot = 16384;  // a longer answer is ignored
  UdpSocket probe_socket_;
  DatagramBatch probe_batch_{16, kProbeMatchSlot};
  std::string probe_id_;  // written by the sender before the first probe, read by the dispatcher
  // Dispatcher only: endpoints already queried (by sender and endpoint), and how many
  // cameras each sender announced.
  std::set<std::string> onvif_endpoints_;
  std::unordered_map<uint32_t, size_t> onvif_per_sender_;
  // Steady-clock time (ns) of the last new camera the dispatcher took: written by the
  // dispatcher, read by the sender.
  std::atomic<int64_t> last_new_camera_ns_{0};
  std::chrono::steady_clock::time_point passes_deadline_;  // sender thread only
  std::atomic<size_t> rows_{0};                            // cameras delivered in this discovery
  // Datagrams handed to the dispatcher (by the sender) and handled by it (the dispatcher):
  // a pass that has gone quiet still waits for what arrived before, never for what comes after.
  std::atomic<uint64_t> raw_taken_{0};
  std::atomic<uint64_t> raw_handled_{0};

  std::mutex queue_lock_;
  std::deque<CameraRecordPtr> pending_;
  std::deque<RawReply> raw_;             // taken before pending_
  std::deque<RawProbeMatch> raw_onvif_;  // taken after raw_
  static constexpr size_t kProbeMatchBacklog = 1024;

  std::mutex index_lock_;
  // The cameras delivered in this discovery, keyed by address text.
  std::unordered_multimap<std::string, DeliveredCamera> delivered_;
  bool delivering_ = false;  // the dispatcher holds a record it has not delivered yet

  WorkerPool pool_;

  std::mutex stats_lock_;
  DiscoveryStats stats_;
};

}  // namespace orv
