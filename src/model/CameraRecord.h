#pragma once
// One camera as every part of Orvandel sees it: made by discovery, completed by the
// HTTP queries, shown as one list row and aimed at by every device command.
//
// Ownership: a record is a value. A session's list (model/CameraList) holds the records its
// discoveries delivered; the windows' rows and the configuration pane keep plain pointers
// to them while the list holds them. Jobs (probes, queries, commands, checks) work on
// copies of their own, named by the record's id.
//
// Threads: the engine fills a record before delivery. A record in a list is written only
// by the list's owner, on its thread (the UI thread in the app): what a job found (the
// firmware fields, a second protocol that heard the camera, a new address, a check's
// finding) reaches that thread as a value and is applied there.

#include <array>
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

// How many ports a unicast probe tries at one address.
inline constexpr size_t kMaxProbePorts = 8;
// The longest text a record keeps of what a camera says, in bytes; CopyText cuts longer
// texts at a character boundary. A device service address may be longer.
inline constexpr size_t kMaxCameraText = 63;
inline constexpr size_t kMaxDeviceServiceText = 255;

// A camera clock this close to the PC's (in seconds, either way) is "in sync".
inline constexpr int64_t kClockInSyncSeconds = 2;

// A value: copies are independent, and a copy is what a job works on.
struct CameraRecord {
  CameraId id = 0;
  Origin origin = Origin::kBroadcast;
  int32_t probe_attempts = 0;
  int32_t full_info = 0;
  std::string local_address;  // the adapter it was found on (dotted)
  std::string name;
  std::string model;
  std::string ip_mode;
  std::string ip_address;
  uint16_t http_port = 0;  // host order; 0 = no port reported
  bool http_tls = false;   // http_port speaks HTTPS (a range scan's https: port)
  std::string mac_text;
  std::string serial_number;
  std::string firmware_version;
  std::string firmware_date;
  // Why the firmware could not be read ("connection refused", "HTTP 500", ...); else empty.
  std::string firmware_reason;
  uint32_t subnet_mask = 0;  // network byte order
  uint32_t gateway = 0;      // network byte order
  uint8_t mac[6] = {};
  std::string device_service;  // ONVIF device service address, when it has one
  std::string location;        // ONVIF location scope
  // The camera's clock less the PC's, in seconds, when the camera told its time (ONVIF
  // GetSystemDateAndTime, PSIA /PSIA/System/time, or the check after a set-time).
  bool clock_known = false;
  int64_t clock_offset_s = 0;
  // Unicast probe: the ports to try in order (0 ends; none: http_port).
  std::array<uint16_t, kMaxProbePorts> probe_ports{};
  uint8_t probe_tls = 0;  // bit i: probe_ports[i] is an HTTPS port
  uint32_t found_by = 0;  // kFoundBy* bits
  AddressTrust address_trust = AddressTrust::kConfirmed;
  // Another MAC than the one this camera claims answers at its address on the link (the
  // kernel's neighbour table): why, when a request found it so. Listed and marked; nothing
  // is sent to it.
  std::string identity_doubt;
  std::string reply_source;  // a broadcast reply's source address (dotted); else empty
};

using CameraRecordPtr = std::unique_ptr<CameraRecord>;

// What a discovery learned about a camera after delivering it: another protocol heard it,
// or its firmware was asked for. The list's owner applies it (ApplyCameraUpdate).
struct CameraUpdate {
  CameraId id = 0;
  uint32_t found_by = 0;  // kFoundBy* bits to add
  bool firmware = false;  // the three fields below replace the record's
  std::string firmware_version;
  std::string firmware_date;
  std::string firmware_reason;
  std::string identity_doubt;  // replaces the record's when not empty
  bool clock = false;          // the camera told its clock: the two below replace the record's
  bool clock_known = false;
  int64_t clock_offset_s = 0;
};
void ApplyCameraUpdate(CameraRecord& record, const CameraUpdate& update);

// A new, zero-filled record.
CameraRecordPtr CreateCameraRecord();

// Truncating copy: at most N - 1 bytes, never cutting a UTF-8 character in two, then NUL.
size_t CopyTextInto(char* dest, size_t capacity, std::string_view src);
template <size_t N>
size_t CopyText(char (&dest)[N], std::string_view src) {
  return CopyTextInto(dest, N, src);
}
// The same into a record's text: at most `max_bytes`, never cutting a UTF-8 character.
size_t CopyText(std::string& dest, std::string_view src, size_t max_bytes = kMaxCameraText);

// Same camera: all six MAC bytes equal and the address texts equal ignoring case; and where
// the address was named by another host than its own (a claim), the same sender named it.
// A claim never stands for, merges with or hides the camera that answers for itself.
bool IsSameCamera(const CameraRecord& a, const CameraRecord& b);

// "broadcast", "onvif", "range" for the set bits of `found_by`, in that order.
std::vector<std::string> FoundByNames(uint32_t found_by);

// "%02X" then ":%02X" five times.
std::string FormatMac(const uint8_t mac[6]);
// FormatMac, or empty when all six bytes are zero (no MAC known).
std::string FormatKnownMac(const uint8_t mac[6]);
// The six bytes of "00:1A:2B:3C:4D:5E" (':' or '-' between them, any case); false, leaving
// `mac` as it was, for any other text.
bool ParseMacBytes(std::string_view text, uint8_t mac[6]);

}  // namespace orv
