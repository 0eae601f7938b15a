#pragma once
// The check after a device command: did the change happen? A camera that accepted a reboot
// should stop answering and answer again; one given a new address should answer there; one
// given new firmware should report a new version. The command's own job runs the check on
// its pool worker once the command succeeded, so a batch ends when every camera has been
// checked.
//
// How a camera is looked for: an HTTP probe (the CGI identity, whose MAC must be the
// camera's) at the address where it is expected, and every few rounds a discovery request
// broadcast from the adapter the camera was found on, whose replies are matched by MAC. A
// camera found by ONVIF alone is asked at the expected address through its device service
// (GetDeviceInformation, GetNetworkInterfaces), with no discovery.
//
// A set-time is checked by reading the clock back at the camera's address by its own
// protocol (PSIA /PSIA/System/time, or the ONVIF device service): from the PC, the clock
// must be within kClockInSyncSeconds of the PC's; NTP, the mode must read NTP and the
// servers read back must be those given. No restart is awaited.
//
// Whoever is on the link can answer a discovery with any MAC and name any address, so the
// check believes a reply only as discovery does (MarkReplyAddress: it must come from the
// address it names, and that address must be one that is ever contacted), and no request
// goes to loopback, multicast, broadcast, 0.0.0.0 or this PC's own addresses. The camera is
// expected where the command put it: at its address after a reboot or an upload, at the new
// one after a static set-IP. It may answer elsewhere only where its own addressing chooses:
// a DHCP or APIPA camera restarting, a reset to its factory address, a set-IP to DHCP or
// APIPA. Seen anywhere else it is "found at X, not verified" (kElsewhere), and nothing is
// asked there.
//
// Threads: PrepareCheck and CheckCommand run on the calling thread (a pool worker) and block
// it for up to the limits below; every wait is cut into slices of at most 50 ms and ends at
// once when the cancel flag turns true. The record is read only by PrepareCheck, before the
// command (a snapshot into the request), and never written: what the check found (where the
// camera answers, its addressing, its firmware) travels in the CheckResult, and the
// receiver applies it with ApplyCheckResult on the thread that reads its records.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "model/CameraRecord.h"
#include "model/DeviceCredentials.h"
#include "net/auth/HttpAuth.h"
#include "net/tls/KnownCameras.h"
#include "protocols/CameraTime.h"
#include "protocols/vendor/Datagrams.h"

namespace orv {

class AuthCache;
enum class CommandKind : int32_t;  // ops/DeviceCommands.h

enum class CheckOutcome {
  kNone,       // no check ran (verification off, the command failed, or a kind without one)
  kVerified,   // the change is seen
  kNoRestart,  // the camera never stopped answering after a reboot, upload or reset
  kNotBack,    // it did not answer again within the limit
  kNotFound,   // set-IP: not found at its new address (or with its new addressing)
  kUnchanged,  // upload: it came back with its old firmware version
  kUnread,     // upload: it came back, but its version could not be read
  kElsewhere,  // a reply with its MAC came from an address the command did not put it at
  kCancelled,  // the cancel flag ended the check: "not checked"
  // set-password: the camera acknowledged the change but still takes only the old password
  kKeptPassword,
  // set-password: no login with the new password succeeded (refused, or no answer)
  kNotConfirmed,
  kNotChanged,   // set-time: the clock (or its NTP setting) read back is not what was set
  kClockUnread,  // set-time: the clock could not be read back
};

struct CheckResult {
  CheckOutcome outcome = CheckOutcome::kNone;
  std::string text;              // the "Check" text: "back after 42 s", "3.1.9 → 3.2.1", ...
  std::string address;           // where the camera answered (dotted), empty when nowhere believed
  std::string ip_mode;           // its addressing there ("static", "dhcp", "apipa"), empty when not told
  std::string firmware_version;  // upload: what it runs now (empty when not read)
  std::string firmware_date;
  // set-time: the clock read back (the camera's less the PC's), when it could be.
  bool clock_known = false;
  int64_t clock_offset_s = 0;
  int64_t elapsed_ms = 0;
};

struct CheckLimits {
  // How long a reboot is awaited before it is taken as missed (the camera kept answering).
  int down_grace_ms = 15000;
  // How long the camera may take to answer again (or to show up at its new address).
  int back_limit_ms = 300000;
  // Pause between two probe rounds, and the connect and receive limit of one HTTP probe.
  int probe_interval_ms = 1000;
  int probe_limit_ms = 1000;
  // How long a discovery round listens for the camera's reply; every `discovery_every`-th
  // round broadcasts one.
  int discovery_listen_ms = 700;
  int discovery_every = 2;
};

// What the check needs to know about the command; filled by the job.
struct CheckRequest {
  CommandKind kind{};                          // Reboot, FirmwareUpdate, FactoryReset or SetIp
  const CameraRecord* camera = nullptr;        // not owned; read by PrepareCheck only
  Addressing addressing = Addressing::Static;  // SetIp
  uint32_t new_address = 0;                    // set-IP static, network byte order
  uint32_t new_mask = 0;                       // set-IP static, network byte order
  TimeSetting time;                            // SetTime: what the camera was given
  const std::atomic<bool>* cancel = nullptr;   // not owned; null for none
  // Filled by PrepareCheck from the record, before the command.
  std::string address;  // dotted
  uint16_t port = 0;
  uint8_t mac[6] = {};
  std::string local_address;   // the adapter it was found on
  std::string ip_mode;         // its addressing before the command ("static", "dhcp", ...)
  uint32_t mask = 0;           // its subnet mask, network byte order (0: not known)
  std::string device_service;  // ONVIF alone: its device service address; else empty
  std::set<std::string> own;   // this PC's adapter addresses, never contacted
  std::string version_before;  // upload: the version before
  // Filled by the job from its command's target, before PrepareCheck.
  DeviceCredentials credentials;          // the camera's own account
  AuthCache* auth_cache = nullptr;        // not owned; null: each client its own
  KnownCameras* known_cameras = nullptr;  // not owned; the command's pinned HTTPS keys
  bool https_first = false;
  bool tls = false;  // filled by PrepareCheck: the camera's port speaks HTTPS
  // SetPassword: the account with its new password, which the check logs in with (the old
  // one is `credentials`). Filled by the job; wiped with the request.
  DeviceCredentials new_credentials;
  ~CheckRequest();
};

// True when a command of `kind` has a check.
bool HasCheck(CommandKind kind);

// Before the command: the camera's snapshot and what the check will compare with (the
// firmware version before an upload, read from the camera, else the record's). Bounded by
// one probe limit.
void PrepareCheck(CheckRequest& request, const CheckLimits& limits);

// After the command succeeded: the check of its kind. Blocks up to the limits.
CheckResult CheckCommand(const CheckRequest& request, const CheckLimits& limits);

// Writes what `check` found into the record (address, addressing, firmware; an ONVIF
// camera's device service follows its address); called on the thread that reads the
// receiver's records. An address the check did not believe never gets there: a finding of
// kElsewhere carries none.
void ApplyCheckResult(CameraRecord& camera, const CheckResult& check);

// The word of the summary for an outcome ("verified", "did not come back", ...).
const char* CheckOutcomeWord(CheckOutcome outcome);
inline constexpr size_t kCheckOutcomeCount = 13;
using CheckCounts = std::array<int, kCheckOutcomeCount>;  // indexed by CheckOutcome
// "3 verified, 1 did not come back": the outcomes counted, in the order of the enum, those
// of kNone and the zero counts left out; empty when nothing was checked.
std::string CheckSummary(const CheckCounts& counts);

}  // namespace orv
