#include "discovery/DiscoveryEngine.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

#include "discovery/Adapters.h"
#include "discovery/Datagrams.h"
#include "discovery/Ipv4.h"

namespace orv {
namespace {

// The pool jobs of the engine: a probe owns its record until the receiver takes it (a
// dropped probe job deletes it); a full-info query points at a delivered record.
struct ProbeJob {
  CameraQueries* queries;
  DiscoveryReceiver* receiver;
  CameraRecordPtr record;
  const std::atomic<bool>* cancel;
};

int RunProbeJob(ProbeJob* raw) {
  std::unique_ptr<ProbeJob> job(raw);
  if (job->queries->ProbeAddress(*job->record, *job->receiver, job->cancel)) job->record.release();
  return 0;
}

struct FullInfoJob {
  CameraQueries* queries;
  DiscoveryReceiver* receiver;
  CameraRecord* record;
  const std::atomic<bool>* cancel;
};

int RunFullInfoJob(FullInfoJob* raw) {
  std::unique_ptr<FullInfoJob> job(raw);
  job->queries->QueryFullInfo(*job->record, *job->receiver, job->cancel);
  return 0;
}

}  // namespace

DiscoveryEngine::DiscoveryEngine(CameraQueries& queries) : queries_(queries) {}

DiscoveryEngine::~DiscoveryEngine() {
  // The sender thread uses the socket: stop it before the socket is closed.
  StopDiscovery();
  socket_.Close();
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
  }

  // HTTP work (unicast probes, firmware queries) runs on the engine's own pool.
  if (full_info_ || mode_ != 0) pool_.StartPool();

  {
    std::lock_guard<std::mutex> lock(event_lock_);
    stop_ = false;
    queued_ = false;
  }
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

void DiscoveryEngine::StopDiscovery() {
  ORV_ASSERT(owner_.IsCurrent(), "StopDiscovery is called by the engine's owner");
  {
    std::lock_guard<std::mutex> lock(event_lock_);
    stop_ = true;
    event_cv_.notify_all();
  }
  if (stop_fd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stop_fd_, &one, sizeof one);
  }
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
  }
  // `dropped` deletes the records still queued; they never reach the receiver.
}

bool DiscoveryEngine::IsDiscoveryBusy() {
  if (sender_running_) return true;
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    // A record the dispatcher has taken but not yet delivered still counts: the last
    // camera must not be lost, nor its receiver stopped while delivering it.
    if (!pending_.empty() || delivering_) return true;
  }
  return !pool_.IsPoolIdle();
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

void DiscoveryEngine::EnqueueBatch(std::vector<CameraRecordPtr>& records) {
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    for (CameraRecordPtr& record : records) pending_.push_back(std::move(record));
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

void DiscoveryEngine::RunBroadcastPasses() {
  const auto request = BuildDiscoveryRequest();
  for (int pass = 1; pass <= retry_count_; ++pass) {
    if (receiver_) receiver_->PassStarted(pass);
    adapters_ = ReadAdapterAddresses();
    for (const std::string& address : adapters_) {
      if (StopRequested()) return;
      socket_.Close();
      if (!socket_.OpenBroadcast(address.c_str(), kReceiveBufferBytes)) continue;
      if (socket_.SendBroadcast(request.data(), request.size()) <= 0) continue;
      {
        std::lock_guard<std::mutex> lock(stats_lock_);
        ++stats_.requests_sent;
        stats_.receive_buffer_bytes = socket_.ReceiveBufferSize();
      }
      ReceiveReplies(address);
    }
    if (StopRequested()) return;
  }
}

void DiscoveryEngine::ReceiveReplies(const std::string& local_address) {
  if (StopRequested()) return;
  uint8_t buf[kDiscoveryReplySize];
  // Replies of a large site arrive in one burst, and what the socket buffer cannot hold is
  // lost. So while datagrams are waiting they are read back to back, and the records made
  // from them are queued in batches (one lock, one wake-up of the dispatcher) instead of
  // one by one; the wait for readability happens only when the socket is empty, which
  // keeps the one second of silence that ends the adapter's pass.
  //
  // The adapter's pass ends one second after the request or the last accepted reply:
  // datagrams of another size or header (any host can send them) are read off and counted,
  // but neither end the pass nor hold it open.
  std::vector<CameraRecordPtr> batch;
  uint64_t accepted = 0, ignored = 0;
  using Clock = std::chrono::steady_clock;
  constexpr auto kQuiet = std::chrono::milliseconds(1000);
  auto quiet_end = Clock::now() + kQuiet;
  auto flush = [&] {
    if (!batch.empty()) EnqueueBatch(batch);
    batch.clear();
    std::lock_guard<std::mutex> lock(stats_lock_);
    stats_.replies_accepted += accepted;
    stats_.datagrams_ignored += ignored;
    accepted = ignored = 0;
  };
  for (;;) {
    if (Clock::now() >= quiet_end) break;
    ssize_t peeked = socket_.Peek(buf, sizeof buf);
    if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      flush();
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(quiet_end - Clock::now()).count();
      if (left <= 0 || socket_.WaitReadable(static_cast<int>(left), stop_fd_) != UdpSocket::Wait::kReadable) return;
      peeked = socket_.Peek(buf, sizeof buf);
    }
    if (peeked < 0 && errno != EMSGSIZE) break;  // a socket error
    if (peeked == static_cast<ssize_t>(kDiscoveryReplySize)) {
      uint32_t source = 0;
      if (socket_.ReceiveFrom(buf, sizeof buf, source) != static_cast<ssize_t>(kDiscoveryReplySize)) break;
      CameraRecordPtr record = ParseDiscoveryReply(buf, local_address.c_str());
      if (record) {
        // The reply names the camera's address; whether a request may go there depends on
        // who sent it.
        CopyText(record->reply_source, FormatDottedNet(source));
        record->address_trust =
            ClaimedAddressTrust(ParseDottedNet(record->ip_address), source, record->subnet_mask, adapters_);
        ++accepted;
        quiet_end = Clock::now() + kQuiet;
        batch.push_back(std::move(record));
      } else {
        ++ignored;
      }
      if (batch.size() >= kReceiveBatch) flush();
    } else {
      // Empty, shorter or longer (the rest of a longer one is discarded): read off, counted.
      socket_.Receive(buf, sizeof buf);
      ++ignored;
    }
    if (StopRequested()) break;
  }
  flush();
}

bool DiscoveryEngine::WaitForUnicastRoom() {
  for (;;) {
    size_t backlog;
    {
      std::lock_guard<std::mutex> lock(queue_lock_);
      backlog = pending_.size();
    }
    backlog += pool_.QueuedJobCount();
    std::unique_lock<std::mutex> lock(event_lock_);
    if (stop_) return false;
    if (backlog < kUnicastBacklog) return true;
    event_cv_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stop_; });
  }
}

void DiscoveryEngine::RunUnicastEnumeration() {
  // Visits every address once and ends after range_end, even at 255.255.255.255.
  if (range_start_ > range_end_) return;
  uint32_t address = range_start_;
  for (;;) {
    // A wide range (a mistyped first field spans millions of addresses) must not pile up
    // records faster than the probes use them: wait while enough work is queued. A stop
    // request ends the enumeration, so closing the window never waits for a whole range.
    if (!WaitForUnicastRoom()) return;
    CameraRecordPtr record = CreateCameraRecord();
    record->origin = ORIGIN_UNICAST;
    record->probe_attempts = retry_count_;
    record->full_info = full_info_;
    CopyText(record->ip_address, FormatDottedHost(address));
    Enqueue(std::move(record));
    if (address == range_end_) break;
    ++address;
  }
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
    {
      std::lock_guard<std::mutex> lock(queue_lock_);
      if (!pending_.empty()) {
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
    if (record) {
      Deliver(std::move(record));
      std::lock_guard<std::mutex> lock(queue_lock_);
      delivering_ = false;
    }
  }
}

bool DiscoveryEngine::Deliver(CameraRecordPtr record) {
  if (!receiver_ || !receiver_->IsNewCamera(*record)) return false;
  if (record->origin == ORIGIN_UNICAST) {
    pool_.QueueJob(&RunProbeJob,
                   std::make_unique<ProbeJob>(ProbeJob{&queries_, receiver_, std::move(record), &queries_cancelled_}));
    return true;
  }
  CameraRecord* raw = record.get();
  if (!receiver_->DeliverCamera(raw)) return false;  // `record` deletes it
  record.release();                                  // the receiver owns it now
  // The firmware query goes only where the reply came from: no request (and no password)
  // for an address that another host named.
  if (full_info_ && raw->address_trust == ADDRESS_CONFIRMED)
    pool_.QueueJob(&RunFullInfoJob, std::make_unique<FullInfoJob>(FullInfoJob{&queries_, receiver_, raw, &queries_cancelled_}));
  return true;
}

}  // namespace orv
