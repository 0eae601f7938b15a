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
  kNormal, kSlow, kSilent, kSplit, kNoLength, kChunked, kFail, kCut, kRefuse,
  kTrickle, kTrickleBody, kEndless, kNoRead  // hostile: see HostileModes.cpp
};
enum class HeaderFault { kNone, kMark, kType };
enum class SetIpMode { kAck, kWrongType, kSilent, kJunk };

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
  DigestConfig auth;  // the schemes its web server accepts

  // Discovery misbehaviour.
  int delay_ms = 0;
  int jitter_ms = 0;
  int duplicates = 0;            // extra copies of every reply
  std::vector<int> extra_sizes;  // foreign datagrams sent just before each reply
  HeaderFault header = HeaderFault::kNone;
  bool reply_silent = false;
  SetIpMode setip = SetIpMode::kAck;
  int junk_interval_ms = 0;  // after each discovery request: junk datagrams this far apart,
  int junk_count = 0;        // this many of them
  bool has_claim = false;    // the reply names `claim` as the camera's address
  uint32_t claim = 0;

  // Web server misbehaviour.
  HttpMode http = HttpMode::kNormal;
  int http_status = 200;
  int http_delay_ms = -1;  // -1: the mode's default pause

  uint16_t ListenPort() const { return port == 0 ? 80 : port; }
};

// Applies "key=value ..." to `camera`. False with `error` naming the bad field.
bool ApplyCameraFields(const std::string& line, SimCamera& camera, std::string& error);
// The hostile keys (junk=, claim=): true when `key` is one of them (`ok` then tells whether
// its value was good).
bool ApplyHostileField(const std::string& key, const std::string& value, SimCamera& camera, bool& ok);
// A camera line without the password (safe to print).
std::string FormatCameraLine(const SimCamera& camera);
// `count` cameras with distinct names, serials, MACs and consecutive addresses from `base`.
std::vector<SimCamera> GenerateCameras(int count, uint32_t base, uint32_t mask, uint32_t gateway);
std::string CameraKeysHelp();

std::string MacText(const uint8_t mac[6]);
bool ParseMac(const std::string& text, uint8_t mac[6]);
bool ParseAddress(const std::string& text, uint32_t& host);
std::string AddressText(uint32_t host);

}  // namespace camsim
