#include "ops/CommandCheck.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/AsciiText.h"
#include "base/Ipv4.h"
#include "export/CameraColumns.h"
#include "net/Adapters.h"
#include "net/HttpClient.h"
#include "net/UdpSocket.h"
#include "ops/DeviceCommands.h"
#include "ops/DeviceQueries.h"
#include "protocols/onvif/OnvifDevice.h"
#include "protocols/onvif/OnvifXml.h"
#include "protocols/psia/Psia.h"
#include "protocols/vendor/Datagrams.h"

namespace orv {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSliceMs = 50;

bool Cancelled(const CheckRequest& r) { return r.cancel && r.cancel->load(); }

// Sleeps `ms` in slices; false when the cancel flag ended the sleep.
bool Pause(const CheckRequest& r, int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) {
    if (Cancelled(r)) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<int64_t>(left, 1, kSliceMs)));
  }
  return !Cancelled(r);
}

bool HasMac(const uint8_t mac[6]) {
  return std::any_of(mac, mac + 6, [](uint8_t b) { return b != 0; });
}

// Where and how the camera answered.
struct Sighting {
  std::string address;
  uint16_t port = 0;
  std::string ip_mode;  // "static", "dhcp", "apipa"; empty when not told
};

// Whether a request may go to `address` (its subnet mask `mask`, 0 when not known): never
// to an address that discovery would mark as never contacted.
bool Contactable(const CheckRequest& r, const std::string& address, uint32_t mask) {
  const uint32_t a = ParseDottedNet(address);
  return a != INADDR_NONE && ClaimedAddressTrust(a, a, mask, r.own) != AddressTrust::kNever;
}

// Where the command said the camera would be: true when `address` is that place, or when
// the camera's own addressing chooses where it answers (a DHCP or APIPA camera restarting,
// a reset to its factory settings, a set-IP to DHCP or APIPA).
bool Expected(const CheckRequest& r, const std::string& address) {
  switch (r.kind) {
    case CommandKind::FactoryReset:
      return true;
    case CommandKind::SetIp:
      return r.addressing != Addressing::Static || address == FormatDottedNet(r.new_address);
    default:
      return address == r.address || r.ip_mode == "dhcp" || r.ip_mode == "apipa";
  }
}

// The base URL of the camera at `address`.
std::string UrlAt(const std::string& address, uint16_t port, bool tls) {
  CameraRecord at;
  CopyText(at.ip_address, address);
  at.http_port = port;
  at.http_tls = tls;
  return CameraBaseUrl(at);
}

// What every client of a check is given besides its account: the camera's TLS trust.
// What every client of a check is made with: the check's cancel flag, the camera's account,
// the session's authentication table and the TLS trust of the camera's MAC.
void UseCheck(CHttpClient& client, const CheckRequest& r) {
  client.SetCancelFlag(r.cancel);
  client.SetCredentials(r.credentials);
  client.SetAuthCache(r.auth_cache);
  client.SetTlsTrust(TlsTrust{r.known_cameras, FormatKnownMac(r.mac), r.https_first});
}

// The camera's CGI identity at `address`: true when it answers with the camera's MAC (any
// MAC when the record has none). Fills the addressing type too when `with_mode`.
bool ProbeHttp(const CheckRequest& r, const CheckLimits& limits, const std::string& address, uint16_t port,
               bool with_mode, Sighting& seen) {
  const std::string base = UrlAt(address, port, r.tls);
  CHttpClient client;
  UseCheck(client, r);
  client.SetBodyCap(kQueryBodyCap);
  if (!client.Perform(base + kCgiDeviceInfoPath, REQUEST_GET, limits.probe_limit_ms, limits.probe_limit_ms, 0))
    return false;
  bool same = !HasMac(r.mac);
  ForEachCgiLine(client.GetBodyText(), [&](std::string_view line) {
    std::string_view value;
    if (CgiKeyValue(line, "macAddress=", value) && value.size() == 17)
      same = same || EqualsIgnoringCase(value, FormatMac(r.mac));
  });
  client.Close();
  if (!same) return false;
  seen.address = address;
  seen.port = port;
  seen.ip_mode.clear();
  if (with_mode) {
    CHttpClient modes;
    UseCheck(modes, r);
    modes.SetBodyCap(kQueryBodyCap);
    if (modes.Perform(base + kCgiIpAddressPath, REQUEST_GET, limits.probe_limit_ms, limits.probe_limit_ms, 0)) {
      ForEachCgiLine(modes.GetBodyText(), [&](std::string_view line) {
        std::string_view value;
        if (CgiKeyValue(line, "addressingType=", value))
          seen.ip_mode = value == "dynamic" ? "dhcp" : std::string(value);
      });
    }
  }
  return true;
}

// A camera found by ONVIF alone, asked at `address` through its device service with the
// command's account: true when it answers with the camera's MAC (any when the record has
// none). Fills its addressing, and `version` (when given) with its firmware version.
bool ProbeOnvif(const CheckRequest& r, const std::string& address, Sighting& seen, std::string* version) {
  const std::string url = onvif::DeviceUrlAt(r.device_service, address);
  std::string host;
  int port = 0;
  if (!onvif::SplitDeviceUrl(url, host, port) || host != address) return false;
  CameraRecord at;
  CopyText(at.device_service, url, kMaxDeviceServiceText);
  std::copy(std::begin(r.mac), std::end(r.mac), std::begin(at.mac));
  if (onvif::QueryDevice(at, r.cancel, r.credentials, r.auth_cache, r.known_cameras) != onvif::CallResult::kOk)
    return false;
  if (HasMac(r.mac) && !EqualsIgnoringCase(at.mac_text, FormatMac(r.mac))) return false;
  seen.address = address;
  seen.port = r.port;
  seen.ip_mode = at.ip_mode;
  if (version) *version = at.firmware_version;
  return true;
}

// The camera at `address` by its own protocol, if a request may go there.
bool Probe(const CheckRequest& r, const CheckLimits& limits, const std::string& address, uint32_t mask, bool with_mode,
           Sighting& seen) {
  if (address.empty() || !Contactable(r, address, mask)) return false;
  if (!r.device_service.empty()) return ProbeOnvif(r, address, seen, nullptr);
  return ProbeHttp(r, limits, address, r.port, with_mode, seen);
}

// One discovery request from the camera's adapter; true when a reply with the camera's MAC
// comes within the listening time from where the command put it. A believed reply from
// anywhere else leaves its address in `elsewhere`; a reply that is not believed (it names
// another address than its sender's, or one never contacted) counts for nothing.
bool ProbeDiscovery(const CheckRequest& r, const CheckLimits& limits, Sighting& seen, std::string& elsewhere) {
  if (r.local_address.empty() || !HasMac(r.mac)) return false;
  const uint32_t local_net = ParseDottedNet(r.local_address);
  if (local_net == INADDR_NONE || local_net == 0) return false;
  UdpSocket sock;
  if (!sock.Open()) return false;
  const auto request = BuildDiscoveryRequest();
  if (sock.SendFrom(local_net, htonl(INADDR_BROADCAST), kCameraPort, request.data(), request.size()) <= 0) return false;
  // Replies come by unicast, or by broadcast from a camera that cannot reach this PC by
  // unicast; the socket hears both.
  DatagramBatch batch(16, kDiscoveryReplySize + 1);
  const auto until = Clock::now() + std::chrono::milliseconds(limits.discovery_listen_ms);
  for (int budget = 0; budget < 4096 && !Cancelled(r); ++budget) {
    const int n = sock.ReceiveBatch(batch);
    if (n < 0) return false;
    for (size_t i = 0; i < batch.Count(); ++i) {
      const DatagramBatch::Datagram d = batch.At(i);
      if (d.length != kDiscoveryReplySize || d.truncated) continue;
      CameraRecordPtr reply = ParseDiscoveryReply(d.bytes.first(kDiscoveryReplySize), r.local_address.c_str());
      if (!reply || std::memcmp(reply->mac, r.mac, 6) != 0) continue;
      MarkReplyAddress(*reply, d.source, r.own);
      if (reply->address_trust != AddressTrust::kConfirmed) continue;
      if (!Expected(r, reply->ip_address)) {
        elsewhere = reply->ip_address;
        continue;
      }
      seen.address = reply->ip_address;
      seen.port = reply->http_port;
      seen.ip_mode = reply->ip_mode;
      return true;
    }
    if (n > 0) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    const auto wait = sock.WaitReadable(static_cast<int>(std::min<int64_t>(left, kSliceMs)), -1);
    if (wait == UdpSocket::Wait::kTimeout) continue;
    if (wait != UdpSocket::Wait::kReadable) return false;
  }
  return false;
}

// One round of looking for the camera: the probe at `address`, then (every few rounds) a
// discovery, unless the camera was found by ONVIF alone.
bool Look(const CheckRequest& r, const CheckLimits& limits, int round, const std::string& address, uint32_t mask,
          bool with_mode, Sighting& seen, std::string& elsewhere) {
  if (Probe(r, limits, address, mask, with_mode, seen)) return true;
  if (Cancelled(r) || !r.device_service.empty()) return false;
  const int every = std::max(1, limits.discovery_every);
  return round % every == 0 && ProbeDiscovery(r, limits, seen, elsewhere);
}

int64_t Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string Seconds(int64_t ms) { return std::to_string((ms + 500) / 1000) + " s"; }

CheckResult Finish(CheckOutcome outcome, std::string text, Clock::time_point start, std::string address = {}) {
  CheckResult result;
  result.outcome = outcome;
  result.text = std::move(text);
  result.address = std::move(address);
  result.elapsed_ms = Since(start);
  return result;
}

CheckResult Stopped(Clock::time_point start) { return Finish(CheckOutcome::kCancelled, "not checked", start); }

// Seen only where the command did not put it: said, not believed, and nothing goes there.
CheckResult FoundElsewhere(const std::string& address, Clock::time_point start) {
  return Finish(CheckOutcome::kElsewhere, "found at " + address + ", not verified", start);
}

// Reboot, upload and reset: the camera stops answering (or the grace passes), then answers
// again, at its address or wherever discovery finds it. On success `seen` says where.
CheckResult AwaitRestart(const CheckRequest& r, const CheckLimits& limits, Clock::time_point start, Sighting& seen) {
  const std::string& old_address = r.address;
  bool went_down = false;
  while (Since(start) < limits.down_grace_ms) {
    Sighting ignored;
    if (!Probe(r, limits, old_address, r.mask, false, ignored)) {
      if (Cancelled(r)) return Stopped(start);
      went_down = true;
      break;
    }
    if (!Pause(r, limits.probe_interval_ms)) return Stopped(start);
  }
  std::string elsewhere;
  for (int round = 1;; ++round) {
    if (Look(r, limits, round, old_address, r.mask, false, seen, elsewhere)) break;
    if (Cancelled(r)) return Stopped(start);
    if (Since(start) >= limits.back_limit_ms)
      return elsewhere.empty() ? Finish(CheckOutcome::kNotBack, "did not come back", start)
                               : FoundElsewhere(elsewhere, start);
    if (!Pause(r, limits.probe_interval_ms)) return Stopped(start);
  }
  if (!went_down) return Finish(CheckOutcome::kNoRestart, "no restart seen", start, seen.address);
  std::string text = "back after " + Seconds(Since(start));
  if (seen.address != old_address) text = "back at " + seen.address + " after " + Seconds(Since(start));
  return Finish(CheckOutcome::kVerified, text, start, seen.address);
}

// Where the camera was seen, for its row.
void Follow(CheckResult& result, const Sighting& seen) {
  result.address = seen.address;
  result.ip_mode = seen.ip_mode;
}

// Firmware version and date at `seen`; false when they could not be read.
bool ReadVersion(const CheckRequest& r, const CheckLimits& limits, const std::string& address, uint16_t port,
                 std::string& version, std::string& date) {
  if (!r.device_service.empty()) {
    // ONVIF tells no release date.
    Sighting seen;
    date.clear();
    return ProbeOnvif(r, address, seen, &version) && !version.empty();
  }
  CHttpClient client;
  UseCheck(client, r);
  client.SetBodyCap(kQueryBodyCap);
  if (!client.Perform(UrlAt(address, port, r.tls) + kPsiaDeviceInfoPath, REQUEST_GET, limits.probe_limit_ms,
                      limits.probe_limit_ms, 0))
    return false;
  bool found = false;
  version = XmlElementText(client.GetBodyText(), "<firmwareVersion>", "</firmwareVersion>", &found);
  date = XmlElementText(client.GetBodyText(), "<firmwareReleasedDate>", "</firmwareReleasedDate>");
  // As long as the record holds them (the texts reach the list and the terminal).
  for (std::string* text : {&version, &date}) {
    std::string bounded;
    CopyText(bounded, *text);
    *text = std::move(bounded);
  }
  return found && !version.empty();
}

CheckResult CheckRestart(const CheckRequest& r, const CheckLimits& limits) {
  const auto start = Clock::now();
  Sighting seen;
  CheckResult result = AwaitRestart(r, limits, start, seen);
  if (result.outcome == CheckOutcome::kVerified || result.outcome == CheckOutcome::kNoRestart) Follow(result, seen);
  return result;
}

CheckResult CheckFirmware(const CheckRequest& r, const CheckLimits& limits) {
  const auto start = Clock::now();
  const std::string& old_address = r.address;
  Sighting seen;
  CheckResult back = AwaitRestart(r, limits, start, seen);
  if (back.outcome != CheckOutcome::kVerified && back.outcome != CheckOutcome::kNoRestart) return back;
  std::string version, date;
  bool read = false;
  // A camera just back may take a moment before its pages answer.
  for (int attempt = 0; attempt < 3 && !read; ++attempt) {
    read = ReadVersion(r, limits, seen.address, seen.port, version, date);
    if (!read && !Pause(r, limits.probe_interval_ms)) return Stopped(start);
  }
  const std::string where = seen.address != old_address ? " at " + seen.address : std::string();
  // The findings of an upload: where the camera is, and what it runs now.
  auto found = [&](CheckOutcome outcome, std::string text) {
    CheckResult result = Finish(outcome, std::move(text), start, seen.address);
    Follow(result, seen);
    result.firmware_version = version;
    result.firmware_date = date;
    return result;
  };
  if (!read) {
    version.clear();
    date.clear();
    return found(CheckOutcome::kUnread, "back, version not read" + where);
  }
  const std::string& before = r.version_before;
  if (!before.empty() && before == version) return found(CheckOutcome::kUnchanged, "still " + version + where);
  const std::string dated = date.empty() ? version : version + " (" + date + ")";
  std::string text = (before.empty() ? "now " : before + " \u2192 ") + dated + where;
  if (back.outcome == CheckOutcome::kNoRestart) text += ", no restart seen";
  return found(CheckOutcome::kVerified, text);
}

CheckResult CheckSetIp(const CheckRequest& r, const CheckLimits& limits) {
  const auto start = Clock::now();
  const bool fixed = r.addressing == Addressing::Static;
  const std::string target = fixed ? FormatDottedNet(r.new_address) : r.address;
  const std::string mode = AddressingModeText(r.addressing);
  const uint32_t mask = fixed ? r.new_mask : r.mask;
  std::string elsewhere;
  for (int round = 1;; ++round) {
    Sighting seen;
    // Static: only the new address counts. DHCP and APIPA: wherever the camera shows up with
    // its new addressing.
    if (Look(r, limits, round, target, mask, !fixed, seen, elsewhere) &&
        (fixed ? seen.address == target : seen.ip_mode == mode)) {
      const std::string text = fixed ? "found at " + seen.address + " after " + Seconds(Since(start))
                                     : mode + " at " + seen.address + " after " + Seconds(Since(start));
      CheckResult result = Finish(CheckOutcome::kVerified, text, start, seen.address);
      Follow(result, seen);
      if (fixed) result.ip_mode = "static";
      return result;
    }
    if (Cancelled(r)) return Stopped(start);
    if (Since(start) >= limits.back_limit_ms) {
      if (!elsewhere.empty()) return FoundElsewhere(elsewhere, start);
      return Finish(CheckOutcome::kNotFound, fixed ? "not found at " + target : "not found with " + mode, start);
    }
    if (!Pause(r, limits.probe_interval_ms)) return Stopped(start);
  }
}

enum class Login { kOk, kRefused, kNoAnswer };

// One login with `account` at the camera's address by its own protocol: a request that
// needs the account (PSIA deviceInfo; ONVIF GetDeviceInformation with a token of that
// account), through the same client, negotiator and pins as the command, bound to the
// camera's MAC on the link.
Login LogIn(const CheckRequest& r, const CheckLimits& limits, const DeviceCredentials& account) {
  if (!r.device_service.empty()) {
    CameraRecord at;
    CopyText(at.device_service, r.device_service, kMaxDeviceServiceText);
    std::copy(std::begin(r.mac), std::end(r.mac), std::begin(at.mac));
    const onvif::CallResult result = onvif::QueryDevice(at, r.cancel, account, r.auth_cache, r.known_cameras);
    if (result == onvif::CallResult::kOk)
      return !HasMac(r.mac) || EqualsIgnoringCase(at.mac_text, FormatMac(r.mac)) ? Login::kOk : Login::kNoAnswer;
    return result == onvif::CallResult::kUnauthorized || result == onvif::CallResult::kFault ? Login::kRefused
                                                                                             : Login::kNoAnswer;
  }
  CHttpClient client;
  UseCheck(client, r);
  client.SetCredentials(account);  // the account the check logs in with
  client.SetCameraMac(FormatKnownMac(r.mac));
  client.SetBodyCap(kQueryBodyCap);
  if (client.Perform(UrlAt(r.address, r.port, r.tls) + kPsiaDeviceInfoPath, REQUEST_GET, limits.probe_limit_ms,
                     limits.probe_limit_ms, 0))
    return Login::kOk;
  return client.Unauthorized() ? Login::kRefused : Login::kNoAnswer;
}

// After a new password was acknowledged: the camera must take it. A few rounds (a camera
// may take a moment to apply it); then, if the old one still works, it kept the old one.
CheckResult CheckPassword(const CheckRequest& r, const CheckLimits& limits) {
  const auto start = Clock::now();
  constexpr int kRounds = 3;
  bool refused = false;
  for (int round = 0; round < kRounds; ++round) {
    if (round > 0 && !Pause(r, limits.probe_interval_ms)) return Stopped(start);
    const Login login = LogIn(r, limits, r.new_credentials);
    if (login == Login::kOk) return Finish(CheckOutcome::kVerified, "logged in with the new password", start);
    if (Cancelled(r)) return Stopped(start);
    refused = refused || login == Login::kRefused;
  }
  // The old password is known only for the account the command went as.
  if (r.credentials.user == r.new_credentials.user && !r.credentials.password.empty() &&
      r.credentials.password != r.new_credentials.password && LogIn(r, limits, r.credentials) == Login::kOk)
    return Finish(CheckOutcome::kKeptPassword, "kept the old password", start);
  if (Cancelled(r)) return Stopped(start);
  return Finish(CheckOutcome::kNotConfirmed,
                refused ? "the new password was refused" : "no answer with the new password", start);
}

// "+3 min 12 s" and the like, for the check's texts.
std::string OffsetWords(int64_t offset_s) { return FormatClockOffset(true, offset_s); }

std::string ServerList(const std::vector<std::string>& servers) {
  std::string text;
  for (const std::string& server : servers) text += (text.empty() ? "" : ", ") + server;
  return text;
}

// Set-time: the clock read back at the camera's address, a few times while the camera has
// not answered (it may still be busy with the change), within the probe limits.
CheckResult CheckSetTime(const CheckRequest& r, const CheckLimits& limits) {
  const auto start = Clock::now();
  if (!Contactable(r, r.address, r.mask)) return Finish(CheckOutcome::kClockUnread, "clock not read", start);
  std::optional<int64_t> offset;
  std::string mode;
  std::vector<std::string> servers;
  bool servers_read = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0 && !Pause(r, limits.probe_interval_ms)) return Stopped(start);
    if (!r.device_service.empty()) {
      DeviceTarget target;
      target.address = r.address;
      target.port = r.port;
      target.tls = r.tls;
      std::copy(std::begin(r.mac), std::end(r.mac), std::begin(target.mac));
      target.device_service = onvif::DeviceUrlAt(r.device_service, r.address);
      target.credentials = r.credentials;
      target.auth_cache = r.auth_cache;
      target.known_cameras = r.known_cameras;
      target.cancel = r.cancel;
      const onvif::ClockSettings read = onvif::ReadClockSettings(target, r.time.ntp);
      offset = read.offset_s;
      mode = read.type;
      servers = read.ntp_servers;
      servers_read = read.ntp_read;
    } else {
      CHttpClient client;
      UseCheck(client, r);
      const std::string base = UrlAt(r.address, r.port, r.tls);
      offset = ReadPsiaClock(client, base, limits.probe_limit_ms, limits.probe_limit_ms, &mode);
      client.Close();
      if (r.time.ntp && !mode.empty()) {
        CHttpClient list;
        UseCheck(list, r);
        list.SetBodyCap(kQueryBodyCap);
        servers_read =
            list.Perform(base + kPsiaNtpServersPath, REQUEST_GET, limits.probe_limit_ms, limits.probe_limit_ms, 0);
        if (servers_read) servers = ParsePsiaNtpServers(list.GetBodyText());
        list.Close();
      }
    }
    if (Cancelled(r)) return Stopped(start);
    if (offset || !mode.empty()) break;
  }
  auto found = [&](CheckOutcome outcome, std::string text) {
    CheckResult result = Finish(outcome, std::move(text), start);
    result.clock_known = offset.has_value();
    result.clock_offset_s = offset.value_or(0);
    return result;
  };
  if (!r.time.ntp) {
    if (!offset) return found(CheckOutcome::kClockUnread, "clock not read");
    if (*offset >= -kClockInSyncSeconds && *offset <= kClockInSyncSeconds)
      return found(CheckOutcome::kVerified, "in sync");
    return found(CheckOutcome::kNotChanged, "clock " + OffsetWords(*offset));
  }
  if (mode.empty() && !servers_read) return found(CheckOutcome::kClockUnread, "NTP setting not read");
  // Camera text: bounded (the parsers cut it) and only compared, never echoed beyond the mode.
  const bool ntp_mode = EqualsIgnoringCase(mode, "NTP");
  const bool same_servers = servers_read && servers == r.time.servers;
  if (ntp_mode && same_servers) return found(CheckOutcome::kVerified, "NTP " + ServerList(servers));
  if (!ntp_mode) return found(CheckOutcome::kNotChanged, "not in NTP mode");
  return found(CheckOutcome::kNotChanged, servers_read ? "other NTP servers" : "NTP servers not read");
}

}  // namespace

CheckRequest::~CheckRequest() {
  if (!new_credentials.password.empty())
    OPENSSL_cleanse(new_credentials.password.data(), new_credentials.password.size());
}

bool HasCheck(CommandKind kind) {
  return kind == CommandKind::Reboot || kind == CommandKind::FirmwareUpdate || kind == CommandKind::FactoryReset ||
         kind == CommandKind::SetIp || kind == CommandKind::SetPassword || kind == CommandKind::SetTime;
}

void PrepareCheck(CheckRequest& request, const CheckLimits& limits) {
  if (!request.camera) return;
  const CameraRecord& camera = *request.camera;
  request.address = camera.ip_address;
  request.port = camera.http_port;
  request.tls = camera.http_tls;
  std::memcpy(request.mac, camera.mac, sizeof request.mac);
  request.local_address = camera.local_address;
  request.ip_mode = camera.ip_mode;
  request.mask = camera.subnet_mask;
  request.device_service = camera.origin == Origin::kOnvif ? camera.device_service : "";
  request.own = ReadAdapterAddresses();
  if (request.kind != CommandKind::FirmwareUpdate) return;
  std::string version, date;
  if (ReadVersion(request, limits, request.address, request.port, version, date))
    request.version_before = version;
  else if (camera.firmware_version != "Not Available")
    request.version_before = camera.firmware_version;
}

void ApplyCheckResult(CameraRecord& camera, const CheckResult& check) {
  if (!check.address.empty() && check.address != camera.ip_address) {
    CopyText(camera.ip_address, check.address);
    if (!camera.device_service.empty())
      CopyText(camera.device_service, onvif::DeviceUrlAt(camera.device_service, camera.ip_address),
               kMaxDeviceServiceText);
  }
  if (!check.ip_mode.empty()) CopyText(camera.ip_mode, check.ip_mode);
  if (!check.firmware_version.empty()) {
    CopyText(camera.firmware_version, check.firmware_version);
    CopyText(camera.firmware_date, check.firmware_date);
  }
  if (check.clock_known) {
    camera.clock_known = true;
    camera.clock_offset_s = check.clock_offset_s;
  }
}

CheckResult CheckCommand(const CheckRequest& request, const CheckLimits& limits) {
  if (!request.camera || request.address.empty() || !HasCheck(request.kind)) return {};
  if (Cancelled(request)) return Stopped(Clock::now());
  switch (request.kind) {
    case CommandKind::FirmwareUpdate:
      return CheckFirmware(request, limits);
    case CommandKind::SetIp:
      return CheckSetIp(request, limits);
    case CommandKind::SetPassword:
      return CheckPassword(request, limits);
    case CommandKind::SetTime:
      return CheckSetTime(request, limits);
    default:
      return CheckRestart(request, limits);
  }
}

const char* CheckOutcomeWord(CheckOutcome outcome) {
  switch (outcome) {
    case CheckOutcome::kVerified:
      return "verified";
    case CheckOutcome::kNoRestart:
      return "no restart seen";
    case CheckOutcome::kNotBack:
      return "did not come back";
    case CheckOutcome::kNotFound:
      return "not found";
    case CheckOutcome::kUnchanged:
      return "kept the old firmware";
    case CheckOutcome::kUnread:
      return "version not read";
    case CheckOutcome::kElsewhere:
      return "found elsewhere (not verified)";
    case CheckOutcome::kCancelled:
      return "not checked";
    case CheckOutcome::kKeptPassword:
      return "kept the old password";
    case CheckOutcome::kNotConfirmed:
      return "new password not confirmed";
    case CheckOutcome::kNotChanged:
      return "not changed";
    case CheckOutcome::kClockUnread:
      return "clock not read";
    default:
      return "";
  }
}

std::string CheckSummary(const CheckCounts& counts) {
  std::string text;
  for (size_t i = 1; i < counts.size(); ++i) {
    if (counts[i] <= 0) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(counts[i]) + " " + CheckOutcomeWord(static_cast<CheckOutcome>(i));
  }
  return text;
}

}  // namespace orv
