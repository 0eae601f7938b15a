#pragma once
// One camera as every part of Orvandel sees it: made by discovery, completed by the
// HTTP queries, shown as one list row and aimed at by every device command.
//
// Ownership: the discovery engine creates records; once delivered, the receiver of the
// discovery (the main frame, or the CLI) owns them until the next discovery begins.
// Rows, the configuration pane and queued jobs hold plain pointers.
//
// Threads: the engine fills a record before delivery. After delivery, worker threads write
// only the firmware fields (full-info query, before it reports) and `busy` (command jobs).
// A set-IP by datagram hands the new `ip_mode` and `ip_address` to its receiver, which
// writes them on the thread that reads the records (the UI thread in the app); an ONVIF
// set-IP hands them over the same way, and `device_service` follows the address.
// `found_by` may gain a bit from the engine's threads at any time during the discovery that
// delivered the record (a second protocol heard the same camera); CameraUpdated follows.
// `address_trust` and `reply_source` are set by the engine before delivery, then read only.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// How a camera was found, and so which protocols its commands speak (ops/ProtocolRegistry).
// The values are those of the CLI's JSON "origin".
enum class Origin : int32_t {
  kBroadcast = 0,  // a port-4079 discovery reply
  kUnicast = 1,    // a range scan's HTTP probe
  kOnvif = 2,      // WS-Discovery only; commands use ONVIF
};

// How a camera was found (bits of CameraRecord::found_by).
inline constexpr uint32_t kFoundByBroadcast = 1;  // the port-4079 discovery reply
inline constexpr uint32_t kFoundByOnvif = 2;      // a WS-Discovery ProbeMatch
inline constexpr uint32_t kFoundByRange = 4;      // a unicast range scan

// How far the address that a discovery answer names can be trusted; the engine decides it
// from the answer's source. Whoever answers discovery names an address of its choice, and
// requests to a camera carry the camera password.
enum class AddressTrust : int32_t {
  kConfirmed = 0,    // the answer came from that address
  kUnconfirmed = 1,  // it came from another host: listed and marked, but no request goes
                     // there until the user picks it
  kNever = 2,        // loopback, multicast, broadcast, 0.0.0.0 or this PC's own: never contacted
};

// A camera's name within its session: given by the session's list when it takes the
// record, never reused by that list; 0 for a record no list holds.
using CameraId = uint64_t;

struct CameraRecord {
  CameraId id = 0;
  Origin origin = Origin::kBroadcast;
  int32_t probe_attempts = 0;
  int32_t full_info = 0;
  char local_address[16] = {};
  char name[64] = {};
  char model[64] = {};
  char ip_mode[64] = {};
  char ip_address[64] = {};
  uint16_t http_port = 0;  // host order; 0 = no port reported
  char mac_text[64] = {};
  char serial_number[64] = {};
  char firmware_version[64] = {};
  char firmware_date[64] = {};
  uint32_t subnet_mask = 0;  // network byte order
  uint32_t gateway = 0;      // network byte order
  uint8_t mac[6] = {};
  char device_service[256] = {};  // ONVIF device service address, when it has one
  char location[64] = {};         // ONVIF location scope
  uint16_t probe_ports[8] = {};   // unicast probe: the ports to try in order (0 ends; none: http_port)
  std::atomic<uint32_t> found_by{0};
  AddressTrust address_trust = AddressTrust::kConfirmed;
  char reply_source[16] = {};  // a broadcast reply's source address (dotted); else empty
  std::atomic<int32_t> busy{0};
};

using CameraRecordPtr = std::unique_ptr<CameraRecord>;

// A new, zero-filled record.
CameraRecordPtr CreateCameraRecord();

// Truncating copy: at most N - 1 bytes, never cutting a UTF-8 character in two, then NUL.
size_t CopyTextInto(char* dest, size_t capacity, std::string_view src);
template <size_t N>
size_t CopyText(char (&dest)[N], std::string_view src) {
  return CopyTextInto(dest, N, src);
}

// Same camera: all six MAC bytes equal and the address texts equal ignoring case; and where
// the address was named by another host than its own (a claim), the same sender named it.
// A claim never stands for, merges with or hides the camera that answers for itself.
bool IsSameCamera(const CameraRecord& a, const CameraRecord& b);

// "broadcast", "onvif", "range" for the set bits of `found_by`, in that order.
std::vector<std::string> FoundByNames(uint32_t found_by);

// "%02X" then ":%02X" five times.
std::string FormatMac(const uint8_t mac[6]);

}  // namespace orv
