#include "ops/Snapshots.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#include "base/AsciiText.h"
#include "net/HttpClient.h"
#include "ops/DeviceCommands.h"
#include "protocols/onvif/OnvifDevice.h"
#include "protocols/onvif/OnvifXml.h"
#include "protocols/psia/Psia.h"

namespace orv {
namespace {

using Clock = std::chrono::steady_clock;

// Raises its flag when the deadline passes or the outer flag turns true, whichever first:
// the flag every client of one fetch is given. Its thread is joined by the destructor.
class DeadlineWatch {
 public:
  DeadlineWatch(std::chrono::milliseconds limit, const std::atomic<bool>* outer)
      : deadline_(Clock::now() + limit), outer_(outer) {
    try {
      thread_ = std::thread([this] { Watch(); });
    } catch (const std::system_error&) {
      // Without a thread each exchange is still bounded by the time left when it starts.
    }
  }
  ~DeadlineWatch() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  DeadlineWatch(const DeadlineWatch&) = delete;
  DeadlineWatch& operator=(const DeadlineWatch&) = delete;

  const std::atomic<bool>* Flag() const { return &stop_; }
  bool Expired() const { return expired_.load() || Clock::now() >= deadline_; }
  bool Stopped() const { return outer_ && outer_->load(); }
  // Milliseconds left, at least 1.
  int LeftMs() const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    return static_cast<int>(std::max<int64_t>(1, left));
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!done_) {
      if (outer_ && outer_->load()) {
        stop_ = true;
        return;
      }
      if (Clock::now() >= deadline_) {
        expired_ = true;
        stop_ = true;
        return;
      }
      // In slices, so that the outer flag (a cancel) is seen within one.
      cv_.wait_until(hold, std::min(deadline_, Clock::now() + std::chrono::milliseconds(50)));
    }
  }

  const Clock::time_point deadline_;
  const std::atomic<bool>* outer_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> expired_{false};
  std::mutex lock_;
  std::condition_variable cv_;
  bool done_ = false;  // lock_
  std::thread thread_;
};

Snapshot With(SnapshotStatus status, std::string reason, std::string uri = {}) {
  Snapshot s;
  s.status = status;
  s.reason = std::move(reason);
  s.uri = std::move(uri);
  return s;
}

std::string DeadlineReason(std::chrono::milliseconds limit) {
  return "no whole image within " + std::to_string(std::max<int64_t>(1, (limit.count() + 500) / 1000)) + " s";
}

// The Content-Type of a header block, control characters dropped, cut at 128 bytes.
std::string ContentType(const std::string& header) {
  size_t pos = 0;
  while (pos < header.size()) {
    size_t eol = header.find("\r\n", pos);
    if (eol == std::string::npos) eol = header.size();
    const std::string_view line = std::string_view(header).substr(pos, eol - pos);
    if (line.size() > 13 && EqualsIgnoringCase(line.substr(0, 13), "Content-Type:")) {
      std::string out;
      for (char c : line.substr(13))
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F && out.size() < 128) out += c;
      const size_t first = out.find_first_not_of(' ');
      return first == std::string::npos ? std::string() : out.substr(first);
    }
    pos = eol + 2;
  }
  return {};
}

// One GET of the image at `parts` with the target's account, bounded by `watch`.
Snapshot GetImage(const UrlParts& parts, const std::string& uri, const DeviceTarget& target, const DeadlineWatch& watch,
                  std::chrono::milliseconds limit) {
  CHttpClient client;
  UseTarget(client, target);  // target.cancel is the watch's flag here
  client.SetBodyCap(kSnapshotMaxBytes);
  client.SetBinaryBody(true);
  HttpRequest request;  // a GET in the vendor form
  const int left = watch.LeftMs();
  const AuthNegotiator::Outcome outcome =
      client.PerformRequest(parts, request, AuthPolicy::VendorHttp(), std::min(left, 3000), left, -1);
  if (watch.Stopped()) return With(SnapshotStatus::kFailed, "stopped", uri);
  if (watch.Expired()) return With(SnapshotStatus::kTimedOut, DeadlineReason(limit), uri);
  if (client.KeyChanged()) return With(SnapshotStatus::kCertificateChanged, "the camera's HTTPS key changed", uri);
  if (outcome == AuthNegotiator::Outcome::kBasicRefused)
    return With(SnapshotStatus::kBasicRefused, kBasicRefusedReason, uri);
  if (outcome == AuthNegotiator::Outcome::kRefused || client.Unauthorized())
    return With(SnapshotStatus::kUnauthorized, "credentials refused", uri);
  if (outcome == AuthNegotiator::Outcome::kFailed) {
    if (client.LastError() == EFBIG)
      return With(SnapshotStatus::kTooLarge, "image larger than " + std::to_string(kSnapshotMaxBytes >> 20) + " MiB",
                  uri);
    if (client.LastError() == ETIMEDOUT) return With(SnapshotStatus::kTimedOut, DeadlineReason(limit), uri);
    return With(SnapshotStatus::kFailed, client.FailureReason(), uri);
  }
  // The status line's code (the text may hold the "HTTP/1.1 " before it, or not).
  std::string_view status = client.GetStatusText();
  if (status.rfind("HTTP/", 0) == 0) status.remove_prefix(std::min(status.size(), status.find(' ') + 1));
  const std::string code(status.substr(0, std::min<size_t>(3, status.size())));
  if (code == "404") return With(SnapshotStatus::kNoSnapshot, "no snapshot: the camera has no picture", uri);
  if (code != "200") return With(SnapshotStatus::kFailed, client.FailureReason(), uri);
  if (client.GetBodyText().empty()) return With(SnapshotStatus::kFailed, "an empty image", uri);
  Snapshot s = With(SnapshotStatus::kImage, {}, uri);
  s.image = client.GetBodyText();
  s.content_type = ContentType(client.GetHeaderText());
  s.taken = std::chrono::system_clock::now();
  return s;
}

Snapshot PsiaPicture(const DeviceTarget& target, const DeadlineWatch& watch, std::chrono::milliseconds limit) {
  const std::string url = target.BaseUrl() + kPsiaPicturePath;
  UrlParts parts;
  if (!CHttpClient::SplitUrl(url, parts)) return With(SnapshotStatus::kFailed, "no usable address", url);
  return GetImage(parts, url, target, watch, limit);
}

Snapshot OnvifSnapshot(const DeviceTarget& target, const DeadlineWatch& watch, std::chrono::milliseconds limit,
                       bool& no_media) {
  no_media = false;
  const onvif::SnapshotUriAnswer found = onvif::FindSnapshotUri(target);
  if (watch.Stopped()) return With(SnapshotStatus::kFailed, "stopped");
  if (watch.Expired()) return With(SnapshotStatus::kTimedOut, DeadlineReason(limit));
  using Kind = onvif::SnapshotUriAnswer::Kind;
  switch (found.kind) {
    case Kind::kUri:
      break;
    case Kind::kNoSnapshot:
      no_media = true;
      return With(SnapshotStatus::kNoSnapshot, found.reason);
    case Kind::kUnauthorized:
      return With(SnapshotStatus::kUnauthorized, found.reason);
    case Kind::kBasicRefused:
      return With(SnapshotStatus::kBasicRefused, found.reason);
    case Kind::kFailed:
      return With(SnapshotStatus::kFailed, found.reason);
  }
  const std::optional<onvif::DeviceAddress> where = onvif::ParseCameraUri(found.uri, target.address);
  if (!where) return With(SnapshotStatus::kFailed, "the snapshot URI is not on the camera's address");
  const UrlParts parts = onvif::UrlPartsOf(*where);
  // Shown without its query, which some cameras fill with tokens of their own.
  const std::string shown = parts.scheme + "://" + parts.authority + parts.path.substr(0, parts.path.find('?'));
  return GetImage(parts, shown, target, watch, limit);
}

}  // namespace

Snapshot FetchSnapshot(const DeviceTarget& target, std::chrono::milliseconds limit) {
  const DeadlineWatch watch(limit, target.cancel);
  DeviceTarget bounded = target;
  bounded.cancel = watch.Flag();
  if (!target.device_service.empty()) {
    bool no_media = false;
    Snapshot onvif = OnvifSnapshot(bounded, watch, limit, no_media);
    if (!no_media) return onvif;
    // An ONVIF device without snapshots may still have the PSIA picture.
    Snapshot psia = PsiaPicture(bounded, watch, limit);
    if (psia.status == SnapshotStatus::kNoSnapshot) psia.reason = "no snapshot: neither ONVIF media nor PSIA picture";
    return psia;
  }
  Snapshot psia = PsiaPicture(bounded, watch, limit);
  if (psia.status == SnapshotStatus::kNoSnapshot) psia.reason = "no snapshot: the camera has no PSIA picture";
  return psia;
}

std::string SnapshotImageProblem(std::string_view image) {
  const auto byte = [&image](size_t i) { return static_cast<unsigned char>(image[i]); };
  if (image.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8 || byte(2) != 0xFF) return "not a JPEG image";
  bool frame = false;
  size_t pos = 2;
  for (;;) {
    if (pos >= image.size()) return "truncated JPEG image";
    if (byte(pos) != 0xFF) return "not a JPEG image";
    while (pos < image.size() && byte(pos) == 0xFF) ++pos;  // fill bytes
    if (pos >= image.size()) return "truncated JPEG image";
    const unsigned marker = byte(pos++);
    if (marker == 0xD9) return "truncated JPEG image";                   // the end before any scan
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (pos + 2 > image.size()) return "truncated JPEG image";
    const size_t length = (size_t{byte(pos)} << 8) | byte(pos + 1);
    if (length < 2 || pos + length > image.size()) return "truncated JPEG image";
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      if (length < 8) return "not a JPEG image";
      const unsigned height = (unsigned{byte(pos + 3)} << 8) | byte(pos + 4);
      const unsigned width = (unsigned{byte(pos + 5)} << 8) | byte(pos + 6);
      if (width == 0 || height == 0) return "JPEG with no pixels";
      if (width > kSnapshotMaxSide || height > kSnapshotMaxSide)
        return "image too large: " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
      frame = true;
    }
    pos += length;
    if (marker == 0xDA) break;  // the scan's entropy-coded data follows
  }
  if (!frame) return "JPEG without a frame header";
  // The data ends with the end-of-image marker (a few bytes of padding after it are taken).
  size_t end = image.size();
  while (end > pos && end + 16 > image.size() && byte(end - 1) == 0x00) --end;
  if (end < pos + 2 || byte(end - 2) != 0xFF || byte(end - 1) != 0xD9) return "truncated JPEG image";
  return {};
}

const char* SnapshotStatusText(SnapshotStatus status) {
  switch (status) {
    case SnapshotStatus::kImage:
      return "image";
    case SnapshotStatus::kNoSnapshot:
      return "no snapshot";
    case SnapshotStatus::kUnauthorized:
      return kUnauthorizedText;
    case SnapshotStatus::kBasicRefused:
      return kBasicRefusedText;
    case SnapshotStatus::kCertificateChanged:
      return kCertificateChangedText;
    case SnapshotStatus::kTooLarge:
      return "too large";
    case SnapshotStatus::kTimedOut:
      return "timed out";
    case SnapshotStatus::kFailed:
      return "failed";
  }
  return "failed";
}

SnapshotRun::SnapshotRun(CameraSession& session, const std::vector<CameraRecord*>& cameras, SnapshotObserver& observer,
                         size_t max_parallel)
    : observer_(observer), max_parallel_(std::max<size_t>(1, max_parallel)) {
  items_.reserve(cameras.size());
  for (CameraRecord* camera : cameras) {
    Item item;
    if (!camera) {
      item.asked = false;
      items_.push_back(std::move(item));
      continue;
    }
    item.target = MakeTarget(*camera, session.Credentials().For(*camera), &session.Auth(), &cancel_);
    item.target.known_cameras = &session.KnownKeys();
    item.target.https_first = session.HttpsFirst();
    item.mac = FormatKnownMac(camera->mac);
    // An address that cannot be a camera's (named by whoever answered discovery) gets no request.
    item.asked = camera->address_trust != AddressTrust::kNever;
    items_.push_back(std::move(item));
  }
}

SnapshotRun::~SnapshotRun() {
  ORV_ASSERT(owner_.IsCurrent(), "a snapshot run is destroyed by its owner's thread");
  Cancel();
  Wait();
}

void SnapshotRun::Start() {
  ORV_ASSERT(owner_.IsCurrent(), "a snapshot run is started by its owner's thread");
  if (started_) return;
  started_ = true;
  const size_t count = std::max<size_t>(1, std::min(max_parallel_, items_.size()));
  {
    std::lock_guard<std::mutex> hold(lock_);
    working_ = count;
  }
  size_t made = 0;
  for (size_t i = 0; i < count; ++i) {
    try {
      workers_.emplace_back([this] { Work(); });
      ++made;
    } catch (const std::system_error&) {
      break;
    }
  }
  if (made == count) return;
  bool last = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    working_ -= count - made;
    last = working_ == 0;
  }
  if (!last) return;
  // Not one worker: every camera is told so here, and the end.
  for (size_t i = next_.exchange(items_.size()); i < items_.size(); ++i)
    observer_.SnapshotFetched(i, items_[i].mac, With(SnapshotStatus::kFailed, "no worker thread"));
  observer_.SnapshotsEnded();
  {
    std::lock_guard<std::mutex> hold(lock_);
    ended_ = true;
  }
  ended_cv_.notify_all();
}

void SnapshotRun::Work() {
  for (;;) {
    const size_t i = next_.fetch_add(1);
    if (i >= items_.size()) break;
    const Item& item = items_[i];
    Snapshot snapshot;
    if (!item.asked)
      snapshot = With(SnapshotStatus::kFailed, "not asked: the address cannot be a camera's");
    else if (cancel_.load())
      snapshot = With(SnapshotStatus::kFailed, "stopped");
    else
      snapshot = FetchSnapshot(item.target);
    observer_.SnapshotFetched(i, item.mac, std::move(snapshot));
  }
  bool last = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    last = --working_ == 0;
  }
  if (!last) return;
  observer_.SnapshotsEnded();
  {
    std::lock_guard<std::mutex> hold(lock_);
    ended_ = true;
  }
  ended_cv_.notify_all();
}

void SnapshotRun::Cancel() { cancel_ = true; }

void SnapshotRun::Wait() {
  ORV_ASSERT(owner_.IsCurrent(), "a snapshot run is waited for by its owner's thread");
  if (!started_) return;
  {
    std::unique_lock<std::mutex> hold(lock_);
    ended_cv_.wait(hold, [this] { return ended_; });
  }
  for (std::thread& worker : workers_)
    if (worker.joinable()) worker.join();
}

bool SnapshotRun::Ended() const {
  std::lock_guard<std::mutex> hold(lock_);
  return ended_;
}

}  // namespace orv
