#include "SimCamera.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace camsim {
namespace {

std::string PercentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string PercentEncode(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c <= ' ' || c == '%' || c == '=' || c == 0x7F) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool ParseInt(const std::string& text, long min, long max, long& value) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stol(text);
  return value >= min && value <= max;
}

bool ParseAnswerRoute(const std::string& value, AnswerRoute& route) {
  if (value == "unicast")
    route = AnswerRoute::kUnicast;
  else if (value == "broadcast")
    route = AnswerRoute::kBroadcast;
  else if (value == "route")
    route = AnswerRoute::kRoute;
  else
    return false;
  return true;
}

bool ParseOnvifMode(const std::string& value, OnvifMode& mode) {
  if (value == "off")
    mode = OnvifMode::kOff;
  else if (value == "on")
    mode = OnvifMode::kOn;
  else if (value == "only")
    mode = OnvifMode::kOnly;
  else
    return false;
  return true;
}

bool ParseMs(const std::string& text, int& ms) {
  long n = 0;
  if (!ParseInt(text, 0, 3600000, n)) return false;
  ms = static_cast<int>(n);
  return true;
}

bool ParseChoice(const std::string& text, const char* yes, const char* no, bool& value) {
  if (text != yes && text != no) return false;
  value = text == yes;
  return true;
}

// "MS,COUNT": junk datagrams this far apart, this many.
bool ParseJunk(const std::string& text, int& interval_ms, int& count) {
  const size_t comma = text.find(',');
  long n = 0;
  if (comma == std::string::npos || !ParseMs(text.substr(0, comma), interval_ms) ||
      !ParseInt(text.substr(comma + 1), 0, 100000, n))
    return false;
  count = static_cast<int>(n);
  return true;
}

bool ParseClaim(const std::string& text, SimCamera& c) {
  c.has_claim = ParseAddress(text, c.claim);
  return c.has_claim;
}

}  // namespace

bool SimCamera::AnswersByBroadcast(uint32_t requester) const {
  switch (answer) {
    case AnswerRoute::kUnicast:
      return false;
    case AnswerRoute::kBroadcast:
      return true;
    case AnswerRoute::kRoute:
      return (requester & mask) != (address & mask) && gateway == 0;
  }
  return false;
}

std::string MacText(const uint8_t mac[6]) {
  char buf[18];
  std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return buf;
}

bool ParseMac(const std::string& text, uint8_t mac[6]) {
  unsigned v[6];
  char tail;
  if (text.size() != 17 ||
      std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6)
    return false;
  for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(v[i]);
  return true;
}

bool ParseAddress(const std::string& text, uint32_t& host) {
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  host = ntohl(a.s_addr);
  return true;
}

std::string AddressText(uint32_t host) {
  in_addr a{};
  a.s_addr = htonl(host);
  char buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

bool ApplyCameraFields(const std::string& line, SimCamera& c, std::string& error) {
  std::istringstream in(line);
  std::string token;
  while (in >> token) {
    if (token[0] == '#') break;
    const size_t eq = token.find('=');
    if (eq == std::string::npos || eq == 0) {
      error = "not key=value: " + token;
      return false;
    }
    const std::string key = token.substr(0, eq);
    const std::string value = PercentDecode(token.substr(eq + 1));
    long n = 0;
    bool ok = true;
    if (key == "impostor") {  // the impostor: one key, apart from the camera's own
      ok = c.impostor = ParseMac(value, c.mac);
    } else if (key == "name") {
      c.name = value;
    } else if (key == "model") {
      c.model = value;
    } else if (key == "serial") {
      c.serial = value;
    } else if (key == "mac") {
      ok = ParseMac(value, c.mac);
    } else if (key == "mode") {
      if (value == "static")
        c.flags = 1;
      else if (value == "dhcp")
        c.flags = 2;
      else if (value == "apipa")
        c.flags = 4;
      else if (value == "none")
        c.flags = 0;
      else
        ok = false;
    } else if (key == "flags") {
      ok = ParseInt(value, 0, 0xFFFFFFFFL, n);
      c.flags = static_cast<uint32_t>(n);
    } else if (key == "ip") {
      ok = ParseAddress(value, c.address);
    } else if (key == "mask") {
      ok = ParseAddress(value, c.mask);
    } else if (key == "gw") {
      ok = ParseAddress(value, c.gateway);
    } else if (key == "port") {
      ok = ParseInt(value, 0, 65535, n);
      c.port = static_cast<uint16_t>(n);
    } else if (key == "https_port") {
      ok = ParseInt(value, 1, 65535, n);
      c.https_port = static_cast<uint16_t>(n);
    } else if (key == "https_key_seed") {
      ok = ParseInt(value, 0, 2147483647, n);
      c.https_key_seed = static_cast<uint32_t>(n);
    } else if (key == "cert") {
      c.https_cert_file = value;
      ok = !value.empty();
    } else if (key == "key") {
      c.https_key_file = value;
      ok = !value.empty();
    } else if (key == "https") {
      ok = value == "normal" || value == "stall";
      c.https_stall = value == "stall";
    } else if (key == "fw") {
      c.firmware = value;
    } else if (key == "fwdate") {
      c.firmware_date = value;
    } else if (key == "user") {
      c.user = value;
      c.has_credentials = true;
    } else if (key == "password") {
      c.password = value;
      c.has_credentials = true;
    } else if (key == "password_change") {
      ok = value == "accept" || value == "refuse" || value == "ignore";
      c.password_change = value == "refuse"   ? PasswordChange::kRefuse
                          : value == "ignore" ? PasswordChange::kIgnore
                                              : PasswordChange::kAccept;
    } else if (key == "delay") {
      ok = ParseInt(value, 0, 600000, n);
      c.delay_ms = static_cast<int>(n);
    } else if (key == "jitter") {
      ok = ParseInt(value, 0, 600000, n);
      c.jitter_ms = static_cast<int>(n);
    } else if (key == "dup") {
      ok = ParseInt(value, 0, 100, n);
      c.duplicates = static_cast<int>(n);
    } else if (key == "extra") {
      c.extra_sizes.clear();
      std::istringstream sizes(value);
      std::string size;
      while (ok && std::getline(sizes, size, ',')) {
        ok = ParseInt(size, 0, 65507, n);
        c.extra_sizes.push_back(static_cast<int>(n));
      }
    } else if (key == "header") {
      if (value == "ok")
        c.header = HeaderFault::kNone;
      else if (value == "mark")
        c.header = HeaderFault::kMark;
      else if (value == "type")
        c.header = HeaderFault::kType;
      else
        ok = false;
    } else if (key == "reply") {
      if (value == "on")
        c.reply_silent = false;
      else if (value == "silent")
        c.reply_silent = true;
      else
        ok = false;
    } else if (key == "setip") {
      if (value == "ack")
        c.setip = SetIpMode::kAck;
      else if (value == "wrongtype")
        c.setip = SetIpMode::kWrongType;
      else if (value == "silent")
        c.setip = SetIpMode::kSilent;
      else if (value == "junk")
        c.setip = SetIpMode::kJunk;
      else
        ok = false;
    } else if (key == "onvif") {
      ok = ParseOnvifMode(value, c.onvif);
    } else if (key == "onvif_http") {
      ok = value == "open" || value == "auth";
      c.onvif_http_auth = value == "auth";
    } else if (key == "onvif_clock") {
      char* end = nullptr;
      const long long seconds = std::strtoll(value.c_str(), &end, 10);
      ok = !value.empty() && end && *end == '\0' && seconds > -100LL * 365 * 86400 && seconds < 100LL * 365 * 86400;
      c.has_onvif_clock = ok;
      c.onvif_clock_s = ok ? seconds : 0;
    } else if (key == "clock") {
      char* end = nullptr;
      const long long seconds = std::strtoll(value.c_str(), &end, 10);
      ok = !value.empty() && end && *end == '\0' && seconds > -100LL * 365 * 86400 && seconds < 100LL * 365 * 86400;
      c.onvif_clock_s = ok ? seconds : 0;
    } else if (key == "time") {
      ok = value == "settable" || value == "fixed" || value == "refuse";
      c.time_set = value == "fixed"    ? SimCamera::TimeSet::kFixed
                   : value == "refuse" ? SimCamera::TimeSet::kRefuse
                                       : SimCamera::TimeSet::kSettable;
    } else if (key == "answer") {
      ok = ParseAnswerRoute(value, c.answer);
    } else if (key == "snapshot") {
      static const std::pair<const char*, SnapshotMode> modes[] = {
          {"image", SnapshotMode::kImage},         {"none", SnapshotMode::kNone},       {"huge", SnapshotMode::kHuge},
          {"truncated", SnapshotMode::kTruncated}, {"endless", SnapshotMode::kEndless}, {"slow", SnapshotMode::kSlow}};
      ok = false;
      for (const auto& [text, mode] : modes)
        if (value == text) {
          c.snapshot = mode;
          ok = true;
        }
    } else if (key == "http") {
      static const std::pair<const char*, HttpMode> modes[] = {{"normal", HttpMode::kNormal},
                                                               {"slow", HttpMode::kSlow},
                                                               {"silent", HttpMode::kSilent},
                                                               {"split", HttpMode::kSplit},
                                                               {"nolength", HttpMode::kNoLength},
                                                               {"chunked", HttpMode::kChunked},
                                                               {"fail", HttpMode::kFail},
                                                               {"cut", HttpMode::kCut},
                                                               {"refuse", HttpMode::kRefuse},
                                                               {"trickle", HttpMode::kTrickle},
                                                               {"tricklebody", HttpMode::kTrickleBody},
                                                               {"endless", HttpMode::kEndless},
                                                               {"noread", HttpMode::kNoRead}};
      ok = false;
      for (const auto& [text, mode] : modes)
        if (value == text) {
          c.http = mode;
          ok = true;
        }
    } else if (key == "status") {
      ok = ParseInt(value, 100, 999, n);
      c.http_status = static_cast<int>(n);
    } else if (ApplyAuthKey(key, value, c.auth, ok)) {
    } else if (key == "http_delay") {
      ok = ParseInt(value, 0, 600000, n);
      c.http_delay_ms = static_cast<int>(n);
    } else if (key == "reboot") {
      ok = ParseMs(value, c.reboot_ms);
    } else if (key == "back") {
      ok = ParseChoice(value, "yes", "no", c.comes_back);
    } else if (key == "reboot_ip") {
      ok = ParseAddress(value, c.reboot_address);
    } else if (key == "move_delay") {
      ok = ParseMs(value, c.move_ms);
    } else if (key == "fw_next") {
      c.firmware_next = value;
    } else if (key == "fw_nextdate") {
      c.firmware_next_date = value;
    } else if (key == "fw_update") {
      ok = ParseChoice(value, "keep", "apply", c.firmware_keeps);
    } else if (key == "default_ip") {
      ok = ParseAddress(value, c.default_address);
    } else if (key == "junk") {
      ok = ParseJunk(value, c.junk_interval_ms, c.junk_count);
    } else if (key == "claim") {
      ok = ParseClaim(value, c);
    } else if (ApplyWsHostileKey(key, value, c, ok)) {
    } else {
      error = "unknown key: " + key;
      return false;
    }
    if (!ok) {
      error = "bad value for " + key + ": " + value;
      return false;
    }
  }
  return true;
}

std::string FormatCameraLine(const SimCamera& c) {
  std::ostringstream out;
  out << "name=" << PercentEncode(c.name) << " model=" << PercentEncode(c.model)
      << " serial=" << PercentEncode(c.serial) << " mac=" << MacText(c.mac) << " flags=" << c.flags
      << " ip=" << AddressText(c.address) << " mask=" << AddressText(c.mask) << " gw=" << AddressText(c.gateway)
      << " port=" << c.port << " fw=" << PercentEncode(c.firmware) << " fwdate=" << PercentEncode(c.firmware_date);
  if (c.has_credentials) out << " user=" << PercentEncode(c.user);
  if (c.https_port) out << " https_port=" << c.https_port << " https_key_seed=" << c.https_key_seed;
  if (!c.https_cert_file.empty()) out << " cert=" << PercentEncode(c.https_cert_file);
  if (!c.https_key_file.empty()) out << " key=" << PercentEncode(c.https_key_file);
  if (c.https_stall) out << " https=stall";
  if (c.reboot_ms) out << " reboot=" << c.reboot_ms;
  if (!c.comes_back) out << " back=no";
  if (c.reboot_address) out << " reboot_ip=" << AddressText(c.reboot_address);
  if (c.move_ms) out << " move_delay=" << c.move_ms;
  if (!c.firmware_next.empty()) out << " fw_next=" << PercentEncode(c.firmware_next);
  if (!c.firmware_next_date.empty()) out << " fw_nextdate=" << PercentEncode(c.firmware_next_date);
  if (c.firmware_keeps) out << " fw_update=keep";
  if (c.default_address) out << " default_ip=" << AddressText(c.default_address);
  if (c.onvif_http_auth) out << " onvif_http=auth";
  if (c.has_onvif_clock) out << " onvif_clock=" << c.onvif_clock_s;
  if (!c.has_onvif_clock && c.onvif_clock_s != 0) out << " clock=" << c.onvif_clock_s;
  if (c.time_set == SimCamera::TimeSet::kFixed) out << " time=fixed";
  if (c.time_set == SimCamera::TimeSet::kRefuse) out << " time=refuse";
  out << AuthFields(c.auth);
  if (c.impostor) out << " impostor=" << MacText(c.mac);
  return out.str();
}

std::vector<SimCamera> GenerateCameras(int count, uint32_t base, uint32_t mask, uint32_t gateway) {
  static const char* const kModels[] = {"OV-2100 Dome", "OV-3300 Bullet", "OV-5200 PTZ", "OV-1080 Box"};
  std::vector<SimCamera> cameras;
  cameras.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    SimCamera c;
    char buf[32];
    std::snprintf(buf, sizeof buf, "CAM-%05d", i + 1);
    c.name = buf;
    c.model = kModels[i % 4];
    std::snprintf(buf, sizeof buf, "SN%08d", 10000000 + i);
    c.serial = buf;
    const uint8_t mac[6] = {
        0x02, 0x4F, 0x52, static_cast<uint8_t>(i >> 16), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
    std::copy(mac, mac + 6, c.mac);
    c.address = base + static_cast<uint32_t>(i);
    c.mask = mask;
    c.gateway = gateway;
    cameras.push_back(std::move(c));
  }
  return cameras;
}

std::string CameraKeysHelp() {
  return R"(Camera keys (one camera per line of a description file, or the text of --camera):
  name=TEXT model=TEXT serial=TEXT     identity (UTF-8; %XX escapes, e.g. %20 for a space)
  mac=00:1A:2B:3C:4D:5E                MAC address
  mode=static|dhcp|apipa|none          addressing flags 1, 2, 4 or 0 (or flags=N for any word)
  ip=A.B.C.D mask=A.B.C.D gw=A.B.C.D   IP settings
  port=N                               HTTP port put in replies (0: reported as 0, served on 80)
  fw=TEXT fwdate=TEXT                  firmware version and release date
  https_port=N                         also serve the web server over TLS on port N, with a
                                       self-signed certificate (CN and subjectAltName: the
                                       camera's address) whose Ed25519 key comes from the MAC
                                       and https_key_seed=N (default 0; another seed, another
                                       key); the log says its SHA256 key at start
  cert=FILE key=FILE                   the HTTPS certificate and key from these PEM files instead
  https=normal|stall                   stall: accept TLS connections, never answer the handshake
  user=TEXT password=TEXT              this camera's credentials (else the global ones); its one
                                       account, listed by PSIA GET /PSIA/Security/AAA/users (id 1)
                                       and ONVIF GetUsers, and changed (in memory) by PUT
                                       /PSIA/Security/AAA/users/1 and ONVIF SetUser; the log
                                       says "password-change ..." without the password
  password_change=accept|refuse|ignore refuse: a new password gets an error answer; ignore:
                                       it is acknowledged and the old one kept
 Impostor (another device on the link that passes for a camera):
  impostor=MAC                         this device answers discovery (and its web server's
                                       identity) with MAC, another camera's, at its own ip=
                                       or at the address of claim= (e.g. 127.0.0.1); it never
                                       answers a set-IP for that MAC. Its requests are logged
                                       as any camera's ("http camera=IP:PORT ... auth=...").
 Discovery misbehaviour:
  delay=MS jitter=MS                   reply after MS (+ up to jitter) milliseconds
  dup=N                                send every reply N extra times
  extra=SIZE[,SIZE...]                 foreign datagrams of these sizes (0-65507) sent just before
                                       the reply
  junk=MS,COUNT                        after each request, COUNT 20-byte junk datagrams MS apart
  claim=A.B.C.D                        the reply (and the ProbeMatch's device service) names this
                                       address instead of the camera's own
  header=ok|mark|type                  wrong mark (0x42) or wrong type (4) in the reply header
  reply=on|silent                      silent: never answer discovery
  setip=ack|wrongtype|silent|junk      answer to a set-IP request aimed at this camera (junk: 4-byte
                                       datagrams every 200 ms for 10 s, never an acknowledgement)
  answer=unicast|broadcast|route       how replies and acknowledgements travel: to the sender,
                                       to 255.255.255.255 on the sender's port, or by the
                                       camera's settings (broadcast when the sender is outside
                                       its subnet and it has no gateway)
  onvif=off|on|only                    ONVIF: WS-Discovery on 239.255.255.250:3702 and the device
                                       service at /onvif/device_service (UsernameToken with the
                                       camera's credentials); only: no port-4079 discovery reply
  onvif_http=open|auth                 auth: the device service and the upload also demand HTTP
                                       authentication on the transport, by the schemes of auth=
  onvif_clock=SECONDS                  the device's clock runs SECONDS from the true time (its
                                       GetSystemDateAndTime says so), and it refuses a
                                       UsernameToken whose Created is more than 5 s from it
  clock=SECONDS                        the camera's clock runs SECONDS from the true time, for
                                       /PSIA/System/time and ONVIF alike (tokens are not judged)
  time=settable|fixed|refuse           a set of the clock (time, NTP servers, NTP mode) is taken;
                                       answered OK but nothing changes; or refused with an error
  snapshot=image|none|huge|truncated|endless|slow
                                       the still picture (PSIA /PSIA/Streaming/channels/1/picture,
                                       ONVIF GetSnapshotUri): a 320x240 JPEG of the name on a
                                       field coloured from the MAC; none: 404 and no ONVIF media
                                       service; huge: a frame header of 60000x60000 pixels;
                                       truncated: cut inside the scan; endless: bytes that never
                                       end; slow: the body one byte a second
 Web server misbehaviour:
  http=normal|slow|silent|split|nolength|chunked|fail|cut|refuse|trickle|tricklebody|endless|noread
       slow: pause before answering; silent: accept, never answer; split: header block and
       body in two segments with a pause; nolength: no Content-Length, body then close;
       chunked: Transfer-Encoding chunked; fail: every body is FAIL; cut: half the announced
       body then close; refuse: nothing listens for this camera (connections are refused);
       trickle: the whole answer one byte per http_delay (1000); tricklebody: the header
       block at once, then the body so; endless: a header block without length, then a body
       that never ends; noread: accept, never read the request, never answer
  status=N                             answer every request with status N
  http_delay=MS                        the pause of slow (2000) and split (200)
 What commands do:
  reboot=MS                            a reboot (also after an upload or a reset) keeps the
                                       camera silent for MS: no datagram answer, connections
                                       reset (default 0)
  back=yes|no                          no: it never comes back from a reboot
  reboot_ip=A.B.C.D                    it comes back from a reboot at this address (a new lease)
  move_delay=MS                        a set-IP moves it after MS, silent meanwhile (default 0)
  fw_next=TEXT fw_nextdate=TEXT        version and date after an upload (default: the last
                                       number of the version + 1, the date unchanged)
  fw_update=apply|keep                 keep: an upload is acknowledged but changes nothing
  default_ip=A.B.C.D                   its factory default address (default: the one at start)
)" + WsHostileKeysHelp() +
         AuthKeysHelp();
}

}  // namespace camsim
