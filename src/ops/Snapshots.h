#pragma once
// A still picture of each camera, to tell the cameras apart: fetched, never decoded here.
//
// Which protocol: a camera with an ONVIF device service (DeviceTarget::device_service) is
// asked its media service (GetCapabilities, else GetServices), its profiles and the
// snapshot URI of the first (protocols/onvif FindSnapshotUri); the image is then a GET of
// that URI. A camera without one, or whose ONVIF device has no snapshot, is asked the PSIA
// picture (kPsiaPicturePath). A 404 there, or neither, is kNoSnapshot.
//
// Bounds: the body is read with a cap of kSnapshotMaxBytes (a larger one is refused as it
// arrives, never buffered beyond the cap) and every exchange of one camera runs under one
// deadline from the call to the end (a watch thread of the fetch raises the clients' cancel
// flag when it passes), so a slow, trickling or endless server ends as kTimedOut or
// kTooLarge within the limit. A URI a camera gives is read strictly (onvif::ParseCameraUri:
// http or https, the camera's own dotted address, no user information, a port 1-65535,
// printable ASCII): the camera's credentials go to its own address only, and no name is
// ever resolved. Authentication as every request of the camera: Digest when asked, Basic
// over plain HTTP only with the user's word (kBasicRefused, no password sent), the pinned
// HTTPS key of its MAC (kCertificateChanged, nothing sent).
//
// Threads and ownership: FetchSnapshot runs on the calling thread (and the watch thread it
// makes and joins). A SnapshotRun is its owner's (the thread that made it): Start, Wait and
// destruction are the owner's alone (checked); Cancel and Ended any thread's. The run's
// workers are threads of its own, at most max_parallel; the observer is called on them,
// never on the owner's thread and never under the run's lock. The run reads the records
// once, in its constructor; nothing of the run touches a record afterwards, and it records
// nothing in the change log (nothing on the camera changes).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/Contract.h"
#include "model/CameraRecord.h"
#include "ops/CameraSession.h"
#include "protocols/CameraDriver.h"

namespace orv {

inline constexpr size_t kSnapshotMaxBytes = size_t{2} << 20;  // 2 MiB: more is refused
inline constexpr std::chrono::seconds kSnapshotDeadline{10};  // one camera, start to end
// The largest width or height SnapshotImageProblem lets through (an 8K picture is 7680 wide).
inline constexpr unsigned kSnapshotMaxSide = 8192;

enum class SnapshotStatus {
  kImage,       // `image` holds the bytes as served (not decoded, not checked)
  kNoSnapshot,  // the camera has neither ONVIF media snapshots nor the PSIA picture
  kUnauthorized,
  kBasicRefused,
  kCertificateChanged,
  kTooLarge,  // more than kSnapshotMaxBytes
  kTimedOut,  // the deadline passed (slow or endless)
  kFailed,    // anything else (no answer, bad status, a SOAP fault, a bad URI...)
};

struct Snapshot {
  SnapshotStatus status = SnapshotStatus::kFailed;
  std::string image;         // with kImage only; at most kSnapshotMaxBytes
  std::string content_type;  // as the camera said, for information (control characters dropped, cut at 128)
  // Plain words for a cell, a tooltip or the CLI's line ("no snapshot: neither ONVIF media
  // nor PSIA picture"); may hold camera text (a SOAP subcode): escape it where it is shown.
  std::string reason;
  std::string uri;                                // what was fetched (never with credentials)
  std::chrono::system_clock::time_point taken{};  // when the image arrived
};

// One camera, blocking the calling thread, ending within `limit` from the call (DNS never:
// a URI naming a host other than a dotted IPv4 address of the camera is refused).
Snapshot FetchSnapshot(const DeviceTarget& target, std::chrono::milliseconds limit = kSnapshotDeadline);

// What is wrong with `image` as a JPEG, judged from its markers without decoding it; empty
// when nothing is: "not a JPEG image" (no FF D8 FF start), "truncated JPEG image" (a segment
// or the scan cut short, no end marker), "JPEG without a frame header", or "image too large:
// WxH pixels" (a side over kSnapshotMaxSide) / "JPEG with no pixels" (a side of 0).
std::string SnapshotImageProblem(std::string_view image);

// Told of each camera's snapshot, on a worker of the run (never the owner's thread).
class SnapshotObserver {
 public:
  virtual ~SnapshotObserver() = default;
  // `index`: the camera's place in the list given to the run; `mac`: FormatMac text ("" when unknown)
  virtual void SnapshotFetched(size_t index, const std::string& mac, Snapshot snapshot) = 0;
  virtual void SnapshotsEnded() = 0;  // exactly once, after every SnapshotFetched
};

// Fetches the snapshots of a list of cameras in the background, at most `max_parallel` at a
// time. The records are read (into targets, with the session's credentials) by the
// constructor, on the owner's thread; nothing of the run touches a record afterwards. A null
// entry, or a camera whose address cannot be a camera's (AddressTrust::kNever), is told
// kFailed without a request. Destruction cancels and waits for SnapshotsEnded (a run never
// started tells nothing). The session (its authentication table and pins) must outlive it.
class SnapshotRun {
 public:
  SnapshotRun(CameraSession& session, const std::vector<CameraRecord*>& cameras, SnapshotObserver& observer,
              size_t max_parallel = 8);
  ~SnapshotRun();
  SnapshotRun(const SnapshotRun&) = delete;
  SnapshotRun& operator=(const SnapshotRun&) = delete;

  // Once; observer calls may come before it returns. Without any worker thread (the system
  // refuses them) every camera is told kFailed and SnapshotsEnded comes, on the owner's thread.
  void Start();
  // Every fetch still running ends at once ("stopped"), those not begun are told so without a request.
  void Cancel();
  // Blocks until SnapshotsEnded has returned (at once when never started).
  void Wait();
  bool Ended() const;

 private:
  struct Item {
    DeviceTarget target;
    std::string mac;
    bool asked = true;  // false: told kFailed without a request
  };
  void Work();

  SnapshotObserver& observer_;
  ThreadOwner owner_;
  std::vector<Item> items_;  // fixed by the constructor
  size_t max_parallel_;
  std::atomic<bool> cancel_{false};
  std::atomic<size_t> next_{0};       // the next item a worker takes
  bool started_ = false;              // owner's
  std::vector<std::thread> workers_;  // owner's

  mutable std::mutex lock_;
  std::condition_variable ended_cv_;
  size_t working_ = 0;  // lock_: workers that have not finished
  bool ended_ = false;  // lock_: SnapshotsEnded has returned
};

// The words of a status without its details, for a summary ("image", "no snapshot", ...).
const char* SnapshotStatusText(SnapshotStatus status);

}  // namespace orv
