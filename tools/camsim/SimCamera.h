#pragma once
// One simulated camera: what it reports, where it listens and how it misbehaves.
//
// Cameras are described one per line as whitespace-separated key=value fields (values
// percent-decoded, so "%20" is a space); see CameraKeysHelp() for the keys. Addresses are
// kept in host order here; the wire code converts.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "HttpAuthSim.h"

namespace camsim {

enum class HttpMode {
  kNormal,
  kSlow,
  kSilent,
  kSplit,
  kNoLength,
  kChunked,
  kFail,
  kCut,
  kRefuse,
  kTrickle,
  kTrickleBody,
  kEndless,
  kNoRead  // hostile: see HostileModes.cpp
};
enum class HeaderFault { kNone, kMark, kType };
enum class SetIpMode { kAck, kWrongType, kSilent, kJunk };
// How a camera answers a datagram: to the sender (unicast), to 255.255.255.255 on the
// sender's port (broadcast), or as a camera decides by its own settings (route): unicast when
// the sender is in its subnet or it has a gateway, else broadcast (it has no route back).
enum class AnswerRoute { kUnicast, kBroadcast, kRoute };
// ONVIF: off; on (WS-Discovery and the device service besides the port-4079 protocol);
// only (no answer to the port-4079 discovery).
enum class OnvifMode { kOff, kOn, kOnly };
// What a request for a new password does (PSIA Security/AAA/users, ONVIF SetUser): changes
// the camera's account (in memory), is refused with an error answer, or is acknowledged and
// changes nothing.
enum class PasswordChange { kAccept, kRefuse, kIgnore };
// The camera's still picture (Picture.h): its own JPEG, none, or a hostile one.
enum class SnapshotMode { kImage, kNone, kHuge, kTruncated, kEndless, kSlow };

struct SimCamera {
  std::string name;
  std::string model;
  std::string serial;
  uint8_t mac[6] = {};
  uint32_t flags = 1;  // addressing flags: 1 static, 2 DHCP, 4 APIPA
  uint32_t address = 0;
  uint32_t mask = 0;
  uint32_t gateway = 0;
  uint16_t port = 80;  // reported in replies; 0 still serves on 80
  std::string firmware = "3.2.1";
  std::string firmware_date = "2024-01-15";
  std::string user;  // empty: the simulator's default credentials
  std::string password;
  bool has_credentials = false;
  PasswordChange password_change = PasswordChange::kAccept;
  DigestConfig auth;  // the schemes its web server accepts

  // Discovery misbehaviour.
  int delay_ms = 0;
  int jitter_ms = 0;
  int duplicates = 0;            // extra copies of every reply
  std::vector<int> extra_sizes;  // foreign datagrams sent just before each reply
  HeaderFault header = HeaderFault::kNone;
  bool reply_silent = false;
  SetIpMode setip = SetIpMode::kAck;
  AnswerRoute answer = AnswerRoute::kUnicast;  // replies and set-IP acknowledgements
  OnvifMode onvif = OnvifMode::kOff;
  int junk_interval_ms = 0;  // after each discovery request: junk datagrams this far apart,
  int junk_count = 0;        // this many of them
  bool has_claim = false;    // the reply names `claim` as the camera's address
  uint32_t claim = 0;
  bool onvif_http_auth = false;  // the device service also wants HTTP authentication (auth=)
  // onvif_clock=SECONDS: the device's clock runs this far from the true time, and it refuses
  // a UsernameToken whose Created is more than kOnvifClockTolerance from its own clock.
  bool has_onvif_clock = false;
  int64_t onvif_clock_s = 0;  // the clock's offset from the true time (clock= sets it too)
  // clock=SECONDS: the camera's clock (PSIA /PSIA/System/time and ONVIF alike) runs this far
  // from the true time; time=settable|fixed|refuse: a set is taken, answered OK but not
  // taken (the clock and NTP setting stay), or refused with an error. A set NTP mode and its
  // servers are kept and read back (no NTP server is asked: the clock stays as it runs).
  enum class TimeSet { kSettable, kFixed, kRefuse };
  TimeSet time_set = TimeSet::kSettable;
  bool time_ntp = false;
  std::vector<std::string> ntp_servers;

  // An impostor (impostor=MAC): a device of its own that passes for the camera of `mac` in
  // discovery and in its web server's identity, but is not that camera: a set-IP for the MAC
  // is not its to answer. Its replies name its own address, or `claim`.
  bool impostor = false;

  // WS-Discovery and device-service misbehaviour (WsHostile.cpp).
  int ws_keepalive_ms = 0;  // after each probe: "junk <message id>" datagrams this far apart,
  int ws_keepalive_count = 0;
  int repeat_ms = 0;  // after each request or probe: the answer again, this often,
  int repeat_count = 0;
  int ws_flood_datagrams = 0;  // after each probe: ProbeMatches of ws_flood_matches cameras each,
  int ws_flood_matches = 0;
  int ws_flood_rate = 0;        // datagrams a second
  size_t onvif_attr_bytes = 0;  // GetDeviceInformation answers carry this many bytes of attributes
  std::string xaddrs;           // the ProbeMatch's XAddrs as written (empty: the device service)

  // HTTPS: a second web server on this port (0: none), serving the same resources under
  // the same authentication over TLS, with a self-signed certificate made at start from a
  // key that the MAC and https_key_seed decide (so a restart with another seed shows
  // another key), or the certificate and key of these PEM files.
  uint16_t https_port = 0;
  uint32_t https_key_seed = 0;
  std::string https_cert_file;
  std::string https_key_file;
  bool https_stall = false;                      // https=stall: accept, never answer the handshake
  SnapshotMode snapshot = SnapshotMode::kImage;  // snapshot=image|none|huge|truncated|endless|slow
  // Web server misbehaviour.
  HttpMode http = HttpMode::kNormal;
  int http_status = 200;
  int http_delay_ms = -1;  // -1: the mode's default pause

  // What the commands do to the camera. A reboot (also the one after a firmware upload or a
  // factory reset) leaves it silent for reboot_ms: no discovery or set-IP answer, every
  // connection reset.
  int reboot_ms = 0;
  bool comes_back = true;          // false: silent for good after a reboot
  uint32_t reboot_address = 0;     // the address it comes back with (0: its own)
  int move_ms = 0;                 // a set-IP takes effect after this long, silent meanwhile
  std::string firmware_next;       // version after an upload (empty: last number + 1)
  std::string firmware_next_date;  // release date after an upload (empty: unchanged)
  bool firmware_keeps = false;     // an upload is acknowledged but changes nothing
  uint32_t default_address = 0;    // address after a factory reset (0: the one at start)

  uint16_t ListenPort() const { return port == 0 ? 80 : port; }
  // Whether this camera answers `requester` (host order) by broadcast.
  bool AnswersByBroadcast(uint32_t requester) const;
};

// Applies "key=value ..." to `camera`. False with `error` naming the bad field.
bool ApplyCameraFields(const std::string& line, SimCamera& camera, std::string& error);
// A camera line without the password (safe to print).
std::string FormatCameraLine(const SimCamera& camera);
// `count` cameras with distinct names, serials, MACs and consecutive addresses from `base`.
std::vector<SimCamera> GenerateCameras(int count, uint32_t base, uint32_t mask, uint32_t gateway);
std::string CameraKeysHelp();

// WsHostile.cpp: the keys of the WS-Discovery and device-service misbehaviour (true when
// `key` is one of them, `ok` whether its value was good), their help, and `bytes` of
// distinct attributes (' a0="0" a1="1" ...').
bool ApplyWsHostileKey(const std::string& key, const std::string& value, SimCamera& camera, bool& ok);
std::string WsHostileKeysHelp();
std::string AttributeFlood(size_t bytes);

std::string MacText(const uint8_t mac[6]);
bool ParseMac(const std::string& text, uint8_t mac[6]);
bool ParseAddress(const std::string& text, uint32_t& host);
std::string AddressText(uint32_t host);

}  // namespace camsim
