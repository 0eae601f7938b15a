#include "discovery/DiscoveryEngine.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/Ipv4.h"
#include "discovery/ClaimedAddress.h"
#include "net/Adapters.h"
#include "net/ConnectSweep.h"

namespace orv {
namespace {

// The pool jobs of the engine: a probe owns its record until the receiver takes it (a
// dropped probe job deletes it); a full-info query works on a copy of a delivered record.
struct ProbeJob {
  CameraQueries* queries;
  DiscoveryReceiver* receiver;
  CameraRecordPtr record;
  const std::atomic<bool>* cancel;
};

int RunProbeJob(ProbeJob* raw) {
  std::unique_ptr<ProbeJob> job(raw);
  job->queries->ProbeAddress(*job->record, *job->receiver, job->cancel);
  return 0;
}

struct FullInfoJob {
  CameraQueries* queries;
  DiscoveryReceiver* receiver;
  CameraRecord record;  // a copy of the delivered record, with the id it was given
  const std::atomic<bool>* cancel;
};

int RunFullInfoJob(FullInfoJob* raw) {
  std::unique_ptr<FullInfoJob> job(raw);
  job->queries->QueryFullInfo(job->record, *job->receiver, job->cancel);
  return 0;
}

bool SameMac(const uint8_t a[6], const uint8_t b[6]) { return std::memcmp(a, b, 6) == 0; }
bool NoMac(const uint8_t mac[6]) {
  static const uint8_t zero[6] = {};
  return SameMac(mac, zero);
}

}  // namespace

// An ONVIF camera being asked over its device service; owns its record until delivery.
struct OnvifJob {
  DiscoveryEngine* engine = nullptr;
  CameraRecordPtr camera;
};

std::vector<std::string> DiscoveryLimitNotes(const DiscoveryStats& stats, int retry_count) {
  std::vector<std::string> notes;
  if (stats.time_limit_reached)
    notes.push_back("discovery ended at its time limit (" +
                    std::to_string(DiscoveryEngine::kPassTimeLimitMs / 1000 * std::max(1, retry_count)) +
                    " s) while devices kept sending; the list holds what was found by then");
  if (stats.matches_dropped)
    notes.push_back(std::to_string(stats.matches_dropped) + " WS-Discovery " +
                    (stats.matches_dropped == 1 ? "entry" : "entries") + " dropped (at most " +
                    std::to_string(stats.matches_per_message) + " per answer and " +
                    std::to_string(DiscoveryEngine::kMaxMatchesPerSender) + " per sender are taken)");
  if (stats.rows_dropped)
    notes.push_back(std::to_string(stats.rows_dropped) + (stats.rows_dropped == 1 ? " camera" : " cameras") +
                    " not listed (one discovery lists at most " + std::to_string(DiscoveryEngine::kMaxRows) + ")");
  return notes;
}

DiscoveryEngine::DiscoveryEngine(CameraQueries& queries) : queries_(queries) {}

void DiscoveryEngine::AddDiscoverer(BroadcastDiscoverer& discoverer) {
  ORV_ASSERT(owner_.IsCurrent() && !sender_.joinable(), "discoverers are registered by the owner, before a start");
  ORV_ASSERT(discoverer.ReplySize() > 0 && discoverer.ReplySize() <= kMaxBroadcastReplyBytes,
             "a broadcast reply fits the engine's fixed copies");
  broadcast_ = &discoverer;
  reply_size_ = discoverer.ReplySize();
}

void DiscoveryEngine::AddDiscoverer(MulticastDiscoverer& discoverer) {
  ORV_ASSERT(owner_.IsCurrent() && !sender_.joinable(), "discoverers are registered by the owner, before a start");
  multicast_ = &discoverer;
}

DiscoveryEngine::~DiscoveryEngine() {
  // The sender thread uses the socket: stop it before the socket is closed.
  StopDiscovery();
  for (UdpSocket& socket : sockets_) socket.Close();
  probe_socket_.Close();
}

bool DiscoveryEngine::StartDiscovery(int32_t mode, uint32_t range_start, uint32_t range_end, int32_t full_info,
                                     int32_t retry_count, DiscoveryReceiver* receiver) {
  ORV_ASSERT(owner_.IsCurrent(), "StartDiscovery is called by the engine's owner");
  StopDiscovery();
  queries_cancelled_ = false;
  mode_ = mode;
  range_start_ = range_start;
  range_end_ = range_end;
  full_info_ = full_info;
  retry_count_ = retry_count;
  receiver_ = receiver;
  {
    std::lock_guard<std::mutex> lock(stats_lock_);
    stats_ = DiscoveryStats{};
    if (multicast_) stats_.matches_per_message = multicast_->MaxMatchesPerMessage();
  }
  own_addresses_ = ReadAdapterAddresses();

  {
    std::lock_guard<std::mutex> lock(index_lock_);
    delivered_.clear();
  }
  onvif_endpoints_.clear();
  onvif_per_sender_.clear();
  last_new_camera_ns_ = 0;
  rows_ = 0;
  raw_taken_ = 0;
  raw_handled_ = 0;
  probe_id_ = multicast_ ? multicast_->NewMessageId() : std::string();

  // HTTP work (unicast probes, firmware and ONVIF queries) runs on the engine's own pool. ONVIF
  // alone needs it only when there is an adapter to probe from.
  if (full_info_ || mode_ != 0 || (multicast_ && (protocols_ & multicast_->Protocol()) && !ReadAdapters().empty()))
    pool_.StartPool();

  {
    std::lock_guard<std::mutex> lock(event_lock_);
    stop_ = false;
    queued_ = false;
  }
  stop_asked_ = false;
  stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_fd_ < 0) return false;
  try {
    dispatcher_ = std::thread(&DiscoveryEngine::DispatcherMain, this);
  } catch (const std::system_error&) {
    return false;
  }
  try {
    sender_running_ = true;
    sender_ = std::thread(&DiscoveryEngine::SenderMain, this);
  } catch (const std::system_error&) {
    sender_running_ = false;
    return false;
  }
  return true;
}

void DiscoveryEngine::SignalStop() {
  stop_asked_ = true;
  {
    std::lock_guard<std::mutex> lock(event_lock_);
    stop_ = true;
    event_cv_.notify_all();
  }
  if (stop_fd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stop_fd_, &one, sizeof one);
  }
}

void DiscoveryEngine::RequestStop() {
  ORV_ASSERT(owner_.IsCurrent(), "RequestStop is called by the engine's owner");
  SignalStop();
  pool_.DropQueuedJobs();
}

void DiscoveryEngine::StopDiscovery() {
  ORV_ASSERT(owner_.IsCurrent(), "StopDiscovery is called by the engine's owner");
  SignalStop();
  if (sender_.joinable()) sender_.join();
  if (dispatcher_.joinable()) dispatcher_.join();
  queries_cancelled_ = true;
  // The pool stops only once the dispatcher has ended, so no probe or query can be queued
  // behind it: queued jobs are dropped (a probe's record with its job), running ones finish.
  pool_.StopPool();
  if (stop_fd_ >= 0) ::close(stop_fd_);
  stop_fd_ = -1;
  std::deque<CameraRecordPtr> dropped;
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    dropped.swap(pending_);
    raw_.clear();
    raw_onvif_.clear();
  }
  {
    std::lock_guard<std::mutex> lock(index_lock_);
    delivered_.clear();
  }
  // `dropped` deletes the records still queued; they never reach the receiver.
}

bool DiscoveryEngine::IsDiscoveryBusy() {
  if (sender_running_) return true;
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    // A record the dispatcher has taken but not yet delivered still counts: the last
    // camera must not be lost, nor its receiver stopped while delivering it. After a stop
    // request the replies and records still queued will never be taken.
    if (delivering_) return true;
    if ((!pending_.empty() || !raw_.empty() || !raw_onvif_.empty()) && !stop_asked_) return true;
  }
  return !pool_.IsPoolIdle();
}

void DiscoveryEngine::SetProtocols(uint32_t protocols) { protocols_ = protocols & kProtocolAll; }

void DiscoveryEngine::SetRangePorts(std::vector<uint16_t> ports) {
  if (ports.empty()) ports.push_back(80);
  range_ports_ = std::move(ports);
  range_tls_ports_.clear();
}

void DiscoveryEngine::SetRangeEntries(const std::vector<RangePort>& ports) {
  std::vector<uint16_t> numbers;
  for (const RangePort& p : ports) numbers.push_back(p.port);
  SetRangePorts(std::move(numbers));
  for (const RangePort& p : ports)
    if (p.tls) range_tls_ports_.insert(p.port);
}

DiscoveryStats DiscoveryEngine::Stats() {
  std::lock_guard<std::mutex> lock(stats_lock_);
  return stats_;
}

bool DiscoveryEngine::StopRequested() {
  std::lock_guard<std::mutex> lock(event_lock_);
  return stop_;
}

void DiscoveryEngine::Enqueue(CameraRecordPtr record) {
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    pending_.push_back(std::move(record));
  }
  std::lock_guard<std::mutex> lock(event_lock_);
  queued_ = true;
  event_cv_.notify_all();
}

void DiscoveryEngine::EnqueueRaw(std::vector<RawReply>& replies) {
  if (replies.empty()) return;
  uint64_t dropped = 0;
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    for (const RawReply& reply : replies) {
      if (raw_.size() < kRawBacklog)
        raw_.push_back(reply);
      else
        ++dropped;
    }
  }
  raw_taken_ += replies.size() - dropped;
  replies.clear();
  if (dropped) {
    std::lock_guard<std::mutex> lock(stats_lock_);
    stats_.replies_dropped += dropped;
  }
  std::lock_guard<std::mutex> lock(event_lock_);
  queued_ = true;
  event_cv_.notify_all();
}

void DiscoveryEngine::SenderMain() {
  if (mode_ == 0)
    RunBroadcastPasses();
  else
    RunUnicastEnumeration();
  sender_running_ = false;
}

bool DiscoveryEngine::OpenSockets() {
  for (UdpSocket& socket : sockets_) socket.Close();
  socket_count_ = 0;
  if (!sockets_[0].Open(kReceiveBufferBytes, 0, true)) return false;
  socket_count_ = 1;
  const uint16_t port = sockets_[0].LocalPort();
  for (size_t i = 1; i < kReceiveSockets && port != 0; ++i) {
    if (!sockets_[i].Open(kReceiveBufferBytes, port, true)) break;
    socket_count_ = i + 1;
  }
  std::lock_guard<std::mutex> lock(stats_lock_);
  stats_.receive_buffer_bytes = sockets_[0].ReceiveBufferSize();
  stats_.receive_sockets = static_cast<int>(socket_count_);
  return true;
}

void DiscoveryEngine::RunBroadcastPasses() {
  const bool broadcast = broadcast_ && (protocols_ & broadcast_->Protocol());
  const std::vector<uint8_t> request = broadcast ? broadcast_->BuildRequest() : std::vector<uint8_t>();
  // The same sockets for the whole discovery: a late reply to an earlier pass or adapter
  // still arrives, and is read with the next adapter's replies.
  const bool opened = OpenSockets();
  const bool probing = multicast_ && (protocols_ & multicast_->Protocol());
  const bool onvif = probing && probe_socket_.Open(kReceiveBufferBytes);
  if (!probing) probe_socket_.Close();
  const std::string probe = probing ? multicast_->BuildProbe(probe_id_) : std::string();
  passes_deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPassTimeLimitMs) * retry_count_;
  auto past_deadline = [this] {
    if (std::chrono::steady_clock::now() < passes_deadline_) return false;
    std::lock_guard<std::mutex> lock(stats_lock_);
    stats_.time_limit_reached = true;
    return true;
  };
  for (int pass = 1; pass <= retry_count_; ++pass) {
    if (past_deadline()) return;
    if (receiver_) receiver_->PassStarted(pass);
    adapters_ = ReadAdapters();
    for (const Adapter& adapter : adapters_) {
      if (StopRequested() || past_deadline()) return;
      bool sent = false;
      if (opened && broadcast &&
          sockets_[0].SendFrom(adapter.address_net, htonl(INADDR_BROADCAST), broadcast_->Port(), request.data(),
                               request.size()) > 0) {
        std::lock_guard<std::mutex> lock(stats_lock_);
        ++stats_.requests_sent;
        sent = true;
      }
      if (onvif && probe_socket_.SetMulticastInterface(adapter.address_net) &&
          probe_socket_.SendFrom(adapter.address_net, multicast_->Group(), multicast_->Port(), probe.data(),
                                 probe.size()) > 0) {
        std::lock_guard<std::mutex> lock(stats_lock_);
        ++stats_.probes_sent;
        sent = true;
      }
      if (sent) ReceiveReplies(adapter);
    }
    if (StopRequested()) return;
  }
}

int DiscoveryEngine::DrainSocket(size_t index, const Adapter& adapter, std::vector<RawReply>& replies) {
  const int n = sockets_[index].ReceiveBatch(batch_);
  if (n <= 0) return n;
  uint64_t accepted = 0, ignored = 0;
  for (size_t i = 0; i < batch_.Count(); ++i) {
    const DatagramBatch::Datagram d = batch_.At(i);
    // Every socket of the port gets its own copy of a broadcast: the first one takes it.
    if (index != 0 && IsBroadcastFor(adapters_, d.destination)) continue;
    if (d.truncated || !broadcast_ || !broadcast_->IsReply(d.bytes)) {
      ++ignored;
      continue;
    }
    ++accepted;
    RawReply& reply = replies.emplace_back();
    std::memcpy(reply.bytes, d.bytes.data(), reply_size_);
    // The adapter of the interface it came in on (a broadcast names no address of ours).
    const std::string* local = &adapter.address;
    for (const Adapter& a : adapters_)
      if (a.if_index == d.if_index && d.if_index != 0) local = &a.address;
    CopyText(reply.local_address, *local);
    reply.source = d.source;
  }
  EnqueueRaw(replies);
  std::lock_guard<std::mutex> lock(stats_lock_);
  stats_.replies_accepted += accepted;
  stats_.datagrams_ignored += ignored;
  return n;
}

int DiscoveryEngine::DrainProbeMatches(const Adapter& adapter) {
  const int n = probe_socket_.ReceiveBatch(probe_batch_);
  if (n <= 0) return n;
  std::vector<RawProbeMatch> taken;
  uint64_t ignored = 0;
  for (size_t i = 0; i < probe_batch_.Count(); ++i) {
    const DatagramBatch::Datagram d = probe_batch_.At(i);
    if (d.truncated || d.bytes.empty()) {
      ++ignored;
      continue;
    }
    RawProbeMatch& m = taken.emplace_back();
    m.xml.assign(reinterpret_cast<const char*>(d.bytes.data()), d.bytes.size());
    const std::string* local = &adapter.address;
    for (const Adapter& a : adapters_)
      if (a.if_index == d.if_index && d.if_index != 0) local = &a.address;
    CopyText(m.local_address, *local);
    m.source = d.source;
  }
  uint64_t dropped = 0;
  if (!taken.empty()) {
    {
      std::lock_guard<std::mutex> lock(queue_lock_);
      for (RawProbeMatch& m : taken) {
        if (raw_onvif_.size() < kProbeMatchBacklog)
          raw_onvif_.push_back(std::move(m));
        else
          ++dropped;
      }
    }
    raw_taken_ += taken.size() - dropped;
    std::lock_guard<std::mutex> lock(event_lock_);
    queued_ = true;
    event_cv_.notify_all();
  }
  std::lock_guard<std::mutex> lock(stats_lock_);
  stats_.probe_matches += taken.size();
  stats_.datagrams_ignored += ignored;
  stats_.replies_dropped += dropped;
  return n;
}

void DiscoveryEngine::ReceiveReplies(const Adapter& adapter) {
  if (StopRequested()) return;
  // Nothing but copying happens here while datagrams wait: recvmmsg takes up to
  // kReceiveBatch at once from each socket in turn, each datagram is checked for its length
  // and header and copied, and the lot goes to the dispatcher with one lock. Records are
  // made there. The wait for readability happens only when every socket is empty, which
  // keeps the one second of silence that ends the adapter's pass.
  std::vector<RawReply> replies;
  replies.reserve(kReceiveBatch);
  std::array<pollfd, kReceiveSockets + 2> fds{};
  // The pass ends one second after the request or the last new camera the dispatcher took,
  // once the dispatcher has handled what arrived until then. Anything else (datagrams of
  // another size or header, junk, answers to another probe, repeats of an answer) is read off
  // and counted but neither ends the pass nor holds it open; and the passes' deadline ends
  // it whatever keeps arriving.
  using Clock = std::chrono::steady_clock;
  constexpr auto kQuiet = std::chrono::milliseconds(1000);
  const auto pass_start = Clock::now();
  bool waiting = false;  // quiet: waiting for the dispatcher to handle `waiting_for` datagrams
  uint64_t waiting_for = 0;
  for (;;) {
    bool any = false;
    for (size_t i = 0; i < socket_count_; ++i) {
      const int n = DrainSocket(i, adapter, replies);
      if (n < 0) return;
      any = any || n > 0;
    }
    if (probe_socket_.IsOpen()) {
      const int n = DrainProbeMatches(adapter);
      if (n < 0) return;
      any = any || n > 0;
    }
    if (StopRequested()) return;
    // Handled first, then the time of the last new camera: what the dispatcher found in
    // the datagrams handled so far is seen here.
    const uint64_t handled = raw_handled_.load();
    const Clock::time_point last_new{
        std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(last_new_camera_ns_.load()))};
    const auto now = Clock::now();
    const auto quiet_end = std::max(pass_start, last_new) + kQuiet;
    auto wake = quiet_end;
    if (now >= quiet_end) {
      if (!waiting) waiting_for = raw_taken_.load();
      waiting = true;
      if (handled >= waiting_for) return;  // silence
      wake = now + std::chrono::milliseconds(10);
    } else {
      waiting = false;
    }
    if (now >= passes_deadline_) {
      std::lock_guard<std::mutex> lock(stats_lock_);
      stats_.time_limit_reached = true;
      return;
    }
    wake = std::min(wake, passes_deadline_);
    const auto left = std::max<long long>(1, std::chrono::ceil<std::chrono::milliseconds>(wake - now).count());
    if (any) continue;
    size_t count = 0;
    for (size_t i = 0; i < socket_count_; ++i) fds[count++] = pollfd{sockets_[i].Fd(), POLLIN, 0};
    if (probe_socket_.IsOpen()) fds[count++] = pollfd{probe_socket_.Fd(), POLLIN, 0};
    fds[count] = pollfd{stop_fd_, POLLIN, 0};
    int ready;
    do {
      ready = ::poll(fds.data(), count + 1, static_cast<int>(std::min<long long>(left, 1000)));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0 || fds[count].revents) return;  // error or stop
  }
}

bool DiscoveryEngine::HasUnicastRoom() {
  size_t backlog;
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    backlog = pending_.size();
  }
  backlog += pool_.QueuedJobCount();
  std::lock_guard<std::mutex> lock(event_lock_);
  return !stop_ && backlog < kUnicastBacklog;
}

void DiscoveryEngine::RunUnicastEnumeration() {
  // Only the addresses that accept a connection on one of the ports are probed over HTTP,
  // on those ports in the list's order. A wide range (a mistyped first field spans millions
  // of addresses) must not pile up records faster than the probes use them: no new address
  // is swept while enough work is queued. A stop request ends the sweep, so closing the
  // window never waits for a whole range.
  ConnectSweep::Options options;
  for (size_t i = 0; i < range_ports_.size() && i < kMaxProbePorts; ++i) options.ports.push_back(range_ports_[i]);
  options.limit_ms = kRangeConnectLimitMs;
  options.repeat_count = retry_count_;
  ConnectSweep sweep(std::move(options));
  sweep.Run(
      range_start_, range_end_, stop_fd_, [this] { return HasUnicastRoom(); },
      [this](uint32_t address, std::vector<uint16_t> ports) {
        CameraRecordPtr record = CreateCameraRecord();
        record->origin = Origin::kUnicast;
        record->found_by = kFoundByRange;
        record->probe_attempts = retry_count_;
        record->full_info = full_info_;
        for (size_t i = 0; i < ports.size() && i < std::size(record->probe_ports); ++i) {
          record->probe_ports[i] = ports[i];
          if (range_tls_ports_.count(ports[i])) record->probe_tls |= static_cast<uint8_t>(1u << i);
        }
        CopyText(record->ip_address, FormatDottedHost(address));
        Enqueue(std::move(record));
      });
}

CameraRecordPtr DiscoveryEngine::ParseReply(const RawReply& reply) const {
  CameraRecordPtr record =
      broadcast_->ParseReply(std::span<const uint8_t>(reply.bytes, reply_size_), reply.local_address);
  if (!record) return record;
  // The reply names the camera's address; whether a request may go there depends on who
  // sent it.
  MarkReplyAddress(*record, reply.source, own_addresses_);
  return record;
}

void DiscoveryEngine::DispatcherMain() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(event_lock_);
      event_cv_.wait_for(lock, std::chrono::milliseconds(1000), [this] { return stop_ || queued_; });
      if (stop_) return;
      if (!queued_) continue;
    }
    CameraRecordPtr record;
    RawReply reply;
    bool have_reply = false;
    RawProbeMatch match;
    bool have_match = false;
    {
      std::lock_guard<std::mutex> lock(queue_lock_);
      if (stop_asked_) return;
      if (!raw_.empty()) {
        reply = raw_.front();
        raw_.pop_front();
        have_reply = true;
        delivering_ = true;
      } else if (!raw_onvif_.empty()) {
        match = std::move(raw_onvif_.front());
        raw_onvif_.pop_front();
        have_match = true;
        delivering_ = true;
      } else if (!pending_.empty()) {
        record = std::move(pending_.front());
        pending_.pop_front();
        delivering_ = true;
      } else {
        // Cleared while the queue lock is held, so a record queued meanwhile (which sets
        // the flag only after it has taken the queue lock) is never left without it.
        std::lock_guard<std::mutex> ev(event_lock_);
        queued_ = false;
      }
    }
    if (have_reply) record = ParseReply(reply);
    if (have_match) HandleProbeMatches(match.xml, match.local_address, match.source);
    const bool took = have_reply || have_match || record;
    if (record && Deliver(std::move(record)) && have_reply) NoteNewCamera();
    if (took) {
      std::lock_guard<std::mutex> lock(queue_lock_);
      delivering_ = false;
    }
    if (have_reply || have_match) ++raw_handled_;
  }
}

DiscoveryEngine::DeliveredCamera::DeliveredCamera(const CameraRecord& record, CameraId given)
    : id(given), reply_source(record.reply_source), address_trust(record.address_trust) {
  std::memcpy(mac, record.mac, sizeof mac);
}

const DiscoveryEngine::DeliveredCamera* DiscoveryEngine::FindDelivered(const CameraRecord& record) {
  auto [first, last] = delivered_.equal_range(record.ip_address);
  for (auto it = first; it != last; ++it) {
    const DeliveredCamera& other = it->second;
    // Only the same sender's answers are one camera: a claim from another host never takes
    // over (or hides) the row of the camera that answers from the address.
    if (record.reply_source != other.reply_source || record.address_trust != other.address_trust) continue;
    if (NoMac(record.mac) || NoMac(other.mac) || SameMac(record.mac, other.mac)) return &other;
  }
  return nullptr;
}

void DiscoveryEngine::NoteNewCamera() {
  last_new_camera_ns_ =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool DiscoveryEngine::TakeRow() {
  if (rows_.fetch_add(1) < kMaxRows) return true;
  rows_.fetch_sub(1);
  std::lock_guard<std::mutex> lock(stats_lock_);
  ++stats_.rows_dropped;
  return false;
}

void DiscoveryEngine::GiveBackRow() { rows_.fetch_sub(1); }

void DiscoveryEngine::HandleProbeMatches(const std::string& xml, const char* local_address, uint32_t source) {
  size_t dropped = 0;
  const auto matches = multicast_->ParseAnswer(xml, probe_id_, &dropped);
  if (!matches) {
    std::lock_guard<std::mutex> lock(stats_lock_);
    ++stats_.datagrams_ignored;
    return;
  }
  const std::string sender = FormatDottedNet(source);
  bool new_camera = false;
  for (const ProbedDevice& match : *matches) {
    // The device service address: the one on the sender's address if it gives several.
    std::string url, host;
    int port = 0;
    for (const ProbedDevice::Service& service : match.services) {
      if (url.empty() || service.host == sender) {
        url = service.url;
        host = service.host;
        port = service.port;
      }
    }
    if (url.empty() || url.size() > kMaxDeviceServiceText) continue;
    // Each sender's endpoints apart: another host repeating a camera's endpoint does not
    // keep the camera's own answer out.
    const std::string key = sender + " " + (match.endpoint.empty() ? url : match.endpoint);
    if (onvif_endpoints_.count(key)) continue;  // a repeat: not a new camera
    size_t& announced = onvif_per_sender_[source];
    if (announced >= kMaxMatchesPerSender || onvif_endpoints_.size() >= kMaxRows) {
      if (announced == 0) onvif_per_sender_.erase(source);
      ++dropped;
      continue;
    }
    ++announced;
    onvif_endpoints_.insert(key);
    if (!receiver_) continue;
    new_camera = true;
    auto job = std::make_unique<OnvifJob>();
    job->engine = this;
    job->camera = CreateCameraRecord();
    CameraRecord& r = *job->camera;
    r.origin = Origin::kOnvif;
    r.found_by = kFoundByOnvif;
    r.full_info = full_info_;
    r.probe_attempts = 1;
    CopyText(r.ip_address, host);
    r.http_port = static_cast<uint16_t>(port == 80 ? 0 : port);
    CopyText(r.device_service, url, kMaxDeviceServiceText);
    CopyText(r.name, match.name);
    CopyText(r.model, match.hardware);
    CopyText(r.location, match.location);
    CopyText(r.local_address, local_address);
    // As with a broadcast reply: a device service on another host than the answer's sender
    // is listed and marked, and gets no request.
    if (!host.empty()) {
      CopyText(r.reply_source, sender);
      r.address_trust = ClaimedAddressTrust(ParseDottedNet(host), source, 0, own_addresses_);
    }
    pool_.QueueJob(&DiscoveryEngine::RunOnvifQuery, std::move(job));
  }
  if (new_camera) NoteNewCamera();
  if (dropped) {
    std::lock_guard<std::mutex> lock(stats_lock_);
    stats_.matches_dropped += dropped;
  }
}

int DiscoveryEngine::RunOnvifQuery(OnvifJob* job) {
  std::unique_ptr<OnvifJob> owned(job);
  // A camera that refuses our credentials is still listed, with what its answer told.
  if (job->camera->address_trust == AddressTrust::kConfirmed)
    job->engine->multicast_->QueryDevice(*job->camera, &job->engine->queries_cancelled_);
  job->engine->DeliverOnvif(std::move(job->camera));
  return 0;
}

void DiscoveryEngine::DeliverOnvif(CameraRecordPtr record) {
  if (!receiver_ || StopRequested()) return;
  std::lock_guard<std::mutex> lock(index_lock_);
  if (const DeliveredCamera* same = FindDelivered(*record)) {
    receiver_->CameraUpdated(CameraUpdate{same->id, kFoundByOnvif});
    return;
  }
  if (!receiver_->IsNewCamera(*record) || !TakeRow()) return;
  std::string address = record->ip_address;
  DeliveredCamera seen(*record, 0);
  seen.id = receiver_->DeliverCamera(std::move(record));
  if (!seen.id) {
    GiveBackRow();
    return;
  }
  delivered_.emplace(std::move(address), std::move(seen));
}

bool DiscoveryEngine::Deliver(CameraRecordPtr record) {
  if (!receiver_) return false;
  if (record->origin == Origin::kBroadcast && (protocols_ & kProtocolOnvif)) {
    // The same camera may have been delivered already by its ONVIF answer: one row.
    std::lock_guard<std::mutex> lock(index_lock_);
    if (const DeliveredCamera* same = FindDelivered(*record)) {
      receiver_->CameraUpdated(CameraUpdate{same->id, kFoundByBroadcast});
      return false;
    }
  }
  if (!receiver_->IsNewCamera(*record)) return false;
  if (record->origin == Origin::kUnicast) {
    pool_.QueueJob(&RunProbeJob,
                   std::make_unique<ProbeJob>(ProbeJob{&queries_, receiver_, std::move(record), &queries_cancelled_}));
    return true;
  }
  if (!TakeRow()) return false;
  // The firmware query goes only where the reply came from (no request, and no password,
  // for an address that another host named), and works on its own copy of the record.
  std::optional<CameraRecord> query;
  if (full_info_ && record->address_trust == AddressTrust::kConfirmed) query = *record;
  CameraId id = 0;
  if (protocols_ & kProtocolOnvif) {
    std::string address = record->ip_address;
    DeliveredCamera seen(*record, 0);
    std::lock_guard<std::mutex> lock(index_lock_);
    id = seen.id = receiver_->DeliverCamera(std::move(record));
    if (id) delivered_.emplace(std::move(address), std::move(seen));
  } else {
    id = receiver_->DeliverCamera(std::move(record));
  }
  if (!id) {
    GiveBackRow();
    return false;
  }
  if (query) {
    query->id = id;
    pool_.QueueJob(&RunFullInfoJob, std::make_unique<FullInfoJob>(
                                        FullInfoJob{&queries_, receiver_, std::move(*query), &queries_cancelled_}));
  }
  return true;
}

}  // namespace orv
