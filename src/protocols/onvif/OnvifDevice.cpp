#include "protocols/onvif/OnvifDevice.h"

#include <arpa/inet.h>
#include <openssl/crypto.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Ipv4.h"
#include "model/DeviceCredentials.h"
#include "net/HttpClient.h"
#include "net/LinkIdentity.h"
#include "net/auth/AuthNegotiator.h"
#include "net/tls/KnownCameras.h"
#include "protocols/onvif/Soap.h"

namespace orv::onvif {

UrlParts UrlPartsOf(const DeviceAddress& address) {
  UrlParts parts;
  parts.scheme = address.tls ? "https" : "http";
  parts.host = address.host;
  parts.port = address.port;
  parts.authority = address.authority;
  parts.path = address.target;
  return parts;
}
namespace {

int StatusNumber(const std::string& text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || value > 999) break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Whether an answer that came in is still wanted: after a cancel (a stop, the window
// closing) it is not parsed at all.
bool Wanted(bool answered, const std::atomic<bool>* cancel) { return answered && !(cancel && *cancel); }

CallResult Outcome(bool answered, const SoapExchange& x, SoapResult parsed) {
  if (!answered) return CallResult::kNoAnswer;
  if (x.basic_refused) return CallResult::kBasicRefused;
  if (x.status == 401) return CallResult::kUnauthorized;
  if (parsed == SoapResult::kOk) return CallResult::kOk;
  if (parsed == SoapResult::kFault) return CallResult::kFault;
  return CallResult::kMalformed;
}

uint32_t PrefixMask(int prefix) {
  if (prefix <= 0 || prefix > 32) return 0;
  return HostToNet(prefix == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix));
}

// "00:1A:2B:3C:4D:5E" (also with '-' separators) into the six bytes; false otherwise.
bool ParseMacText(const std::string& text, uint8_t mac[6]) {
  unsigned v[6];
  char s[5];
  if (text.size() != 17 || std::sscanf(text.c_str(), "%2x%c%2x%c%2x%c%2x%c%2x%c%2x", &v[0], &s[0], &v[1], &s[1], &v[2],
                                       &s[2], &v[3], &s[3], &v[4], &s[4], &v[5]) != 11)
    return false;
  for (char c : s)
    if (c != ':' && c != '-') return false;
  for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(v[i]);
  return true;
}

// A POST with the HTTP authentication the device asks for on the transport. The first
// request carries none (a SOAP body authenticates itself with its UsernameToken) unless the
// device is known to want Digest (or to take Basic); a 401 with a Digest challenge is
// answered, a stale nonce once more, and the device remembered (AuthCache, shared with the
// vendor requests) so that its later requests carry Digest directly. Basic goes only to a
// device that asked for it and offers nothing else. Otherwise the 401 is the result.
bool PostAuthenticated(const std::string& url, const char* content_type, const void* data, size_t length,
                       const DeviceCredentials& credentials, AuthCache* auth_cache, int receive_limit_ms,
                       SoapExchange& out, const std::atomic<bool>* cancel, const TlsTrust& tls) {
  out = SoapExchange{};
  // The URL is read once, by the same rules as the address checks of discovery: the
  // connection goes to exactly the dotted IPv4 host and port that were checked, never to a
  // name (no resolver is asked), and the request line carries only the path and query.
  const std::optional<DeviceAddress> address = ParseDeviceAddress(url);
  if (!address) return false;
  const UrlParts parts = UrlPartsOf(*address);

  HttpRequest request;
  request.method = "POST";
  request.content_type = content_type;
  request.body = static_cast<const uint8_t*>(data);
  request.body_length = static_cast<int64_t>(length);
  request.dialect = HttpDialect::kSoap;
  CHttpClient client;
  client.SetCancelFlag(cancel);
  client.SetBodyCap(kMaxSoapResponseBytes);  // a longer answer fails, unread
  client.SetCredentials(credentials);
  client.SetAuthCache(auth_cache);
  client.SetTlsTrust(TlsTrust{tls.known, tls.mac, false});
  // Each POST is tried once: no repeat of a connection refused for lack of buffers.
  const AuthNegotiator::Outcome outcome =
      client.PerformRequest(parts, request, AuthPolicy::OnvifTransport(), kSoapConnectLimitMs, receive_limit_ms, -1);
  if (outcome == AuthNegotiator::Outcome::kFailed) return false;
  out.basic_refused = outcome == AuthNegotiator::Outcome::kBasicRefused;
  out.status = StatusNumber(client.GetStatusText());
  out.body = client.GetBodyText();
  out.header = client.GetHeaderText();
  out.tls_key = client.PresentedKey();
  out.tls_secure = client.LastExchangeSecure();
  return true;
}

}  // namespace

bool PostSoap(const std::string& url, const std::string& envelope, SoapExchange& out, const std::atomic<bool>* cancel,
              const DeviceCredentials& credentials, AuthCache* auth_cache, const TlsTrust& tls) {
  return PostAuthenticated(url, "application/soap+xml; charset=utf-8", envelope.data(), envelope.size(), credentials,
                           auth_cache, kSoapReceiveLimitMs, out, cancel, tls);
}

namespace {

// GetSystemDateAndTime without credentials: the settings, and the offset of its UTC time.
std::optional<DateTimeSettings> AskDateAndTime(const std::string& url, const std::atomic<bool>* cancel,
                                               const TlsTrust& tls, std::optional<int64_t>& offset) {
  SoapExchange x;
  const int64_t asked = NowUtcMs();
  offset.reset();
  if (!Wanted(PostSoap(url, BuildGetSystemDateAndTime(), x, cancel, DeviceCredentials{}, nullptr, tls), cancel) ||
      x.status != 200)
    return std::nullopt;
  const int64_t answered = NowUtcMs();
  DateTimeSettings settings;
  if (ParseDateTimeSettings(x.body, settings, nullptr) != SoapResult::kOk) return std::nullopt;
  if (settings.utc_s) offset = ClockOffset(*settings.utc_s, asked, answered);
  return settings;
}

}  // namespace

std::optional<int64_t> ReadClockOffset(const std::string& url, const std::atomic<bool>* cancel, const TlsTrust& tls) {
  using Clock = std::chrono::system_clock;
  SoapExchange x;
  const Clock::time_point asked = Clock::now();
  // No account, and a scheme table of its own that learns nothing for the other requests.
  if (!Wanted(PostSoap(url, BuildGetSystemDateAndTime(), x, cancel, DeviceCredentials{}, nullptr, tls), cancel) ||
      x.status != 200)
    return std::nullopt;
  const Clock::time_point answered = Clock::now();
  int64_t camera_utc = 0;
  if (ParseSystemDateAndTime(x.body, camera_utc, nullptr) != SoapResult::kOk) return std::nullopt;
  // The camera read its clock somewhere between the question and the answer: the middle.
  const auto middle = asked + (answered - asked) / 2;
  const int64_t pc_utc = std::chrono::duration_cast<std::chrono::seconds>(middle.time_since_epoch()).count();
  return camera_utc - pc_utc;
}

CallResult QueryDevice(CameraRecord& camera, const std::atomic<bool>* cancel, const DeviceCredentials& credentials,
                       AuthCache* auth_cache, KnownCameras* known) {
  return QueryDevice(
      camera, cancel, [&](const CameraRecord&) { return credentials; }, auth_cache, known);
}

CallResult QueryDevice(CameraRecord& camera, const std::atomic<bool>* cancel, const AccountFor& account_for,
                       AuthCache* auth_cache, KnownCameras* known) {
  const std::string url = camera.device_service;
  // Over HTTPS: a camera whose MAC is known has its key checked (and pinned) before each
  // request; one whose MAC only its answer tells has the key checked against that MAC then.
  const TlsTrust tls{known, FormatKnownMac(camera.mac), false};
  const std::optional<int64_t> offset = ReadClockOffset(url, cancel, tls);
  if (cancel && *cancel) return CallResult::kNoAnswer;
  camera.clock_known = offset.has_value();
  camera.clock_offset_s = offset.value_or(0);
  // Who answered the clock question on the link picks the account: the camera's own, by the
  // MAC the kernel saw, before any request carries one.
  const std::optional<DeviceAddress> where = ParseDeviceAddress(url);
  const std::string link_mac = where ? NeighbourMacOf(where->host) : std::string();
  CameraRecord known_as = camera;
  if (!link_mac.empty() && FormatKnownMac(camera.mac).empty()) ParseMacText(link_mac, known_as.mac);
  const DeviceCredentials credentials = account_for(known_as);
  const std::string created = CreatedAt(camera.clock_offset_s);
  SoapExchange x;
  UsernameToken token = MakeUsernameToken(credentials.user, credentials.password, {}, created);
  bool answered =
      Wanted(PostSoap(url, BuildGetDeviceInformation(&token), x, cancel, credentials, auth_cache, tls), cancel);
  DeviceInformation info;
  SoapFault fault;
  const CallResult result =
      Outcome(answered, x, answered ? ParseDeviceInformation(x.body, info, &fault) : SoapResult::kMalformed);
  if (result != CallResult::kOk) return result;
  if (!info.model.empty()) CopyText(camera.model, info.model);
  if (!info.serial_number.empty()) CopyText(camera.serial_number, info.serial_number);
  if (!info.firmware_version.empty()) CopyText(camera.firmware_version, info.firmware_version);

  token = MakeUsernameToken(credentials.user, credentials.password, {},
                            CreatedAt(camera.clock_offset_s));  // a fresh nonce per request
  answered = Wanted(PostSoap(url, BuildGetNetworkInterfaces(&token), x, cancel, credentials, auth_cache, tls), cancel);
  NetworkInterface nic;
  if (Outcome(answered, x, answered ? ParseNetworkInterfaces(x.body, nic, &fault) : SoapResult::kMalformed) ==
      CallResult::kOk) {
    uint8_t told[6] = {};
    if (tls.mac.empty() && !x.tls_key.empty() && !x.tls_secure && ParseMacText(nic.mac, told)) {
      // The MAC came with the answer: the key is judged against it before the answer counts.
      KnownCameras own;
      const std::string mac = FormatKnownMac(told);
      const KeyJudgement judgement =
          JudgeCameraKey(known ? *known : own, false, mac, x.tls_key, ParseDeviceAddress(url)->host);
      if (judgement.verdict == KeyVerdict::kKeyChanged) {
        if (known) known->NoteRefusal(KeyRefusal{mac, ParseDeviceAddress(url)->host, judgement.pinned, x.tls_key});
        CopyText(camera.mac_text, mac);
        std::copy(told, told + 6, camera.mac);
        return CallResult::kNoAnswer;  // dropped; the refusal is there for the front ends
      }
      if (judgement.verdict == KeyVerdict::kStoreError) return CallResult::kNoAnswer;
    }
    if (ParseMacText(nic.mac, camera.mac)) CopyText(camera.mac_text, FormatMac(camera.mac));
    // A claim that is not the MAC the link showed: listed, marked, and sent nothing later.
    if (const std::string claimed = FormatKnownMac(camera.mac);
        !link_mac.empty() && !claimed.empty() && claimed != link_mac)
      CopyText(camera.identity_doubt, LinkMacMismatchText(link_mac, claimed));
    CopyText(camera.ip_mode, nic.dhcp ? "dhcp" : "static");
    if (nic.prefix > 0) camera.subnet_mask = PrefixMask(nic.prefix);
  }
  return CallResult::kOk;
}

namespace {

// The camera's clock less the PC's for a command's tokens (0 when the camera does not say).
int64_t CommandClock(const DeviceTarget& target) {
  return ReadClockOffset(target.device_service, target.cancel, TargetTls(target)).value_or(0);
}

// One request to the device service at `url`, authenticated with the target's account and
// cache and stamped in the camera's time, answered by the device-namespace element
// `response`; false on no answer, a fault, a 401 or anything else.
bool Command(const std::string& url, const DeviceTarget& target, int64_t clock_offset_s,
             const std::function<std::string(const UsernameToken*)>& build, const char* response,
             std::string* message) {
  const UsernameToken token =
      MakeUsernameToken(target.credentials.user, target.credentials.password, {}, CreatedAt(clock_offset_s));
  SoapExchange x;
  if (!Wanted(PostSoap(url, build(&token), x, target.cancel, target.credentials, target.auth_cache, TargetTls(target)),
              target.cancel) ||
      x.status != 200)
    return false;
  return ParseSimpleResponse(x.body, response, message, nullptr) == SoapResult::kOk;
}

}  // namespace

bool SystemReboot(const DeviceTarget& target) {
  return Command(target.device_service, target, CommandClock(target), BuildSystemReboot, "SystemRebootResponse",
                 nullptr);
}

bool FactoryDefaultHard(const DeviceTarget& target) {
  return Command(target.device_service, target, CommandClock(target), BuildSetSystemFactoryDefaultHard,
                 "SetSystemFactoryDefaultResponse", nullptr);
}

bool SetAddress(const DeviceTarget& target, bool dhcp, uint32_t address, uint32_t mask, uint32_t gateway) {
  // The interface token first: SetNetworkInterfaces names the interface it changes.
  const DeviceCredentials& credentials = target.credentials;
  const int64_t clock = CommandClock(target);
  UsernameToken token = MakeUsernameToken(credentials.user, credentials.password, {}, CreatedAt(clock));
  SoapExchange x;
  NetworkInterface nic;
  if (!PostSoap(target.device_service, BuildGetNetworkInterfaces(&token), x, target.cancel, credentials,
                target.auth_cache, TargetTls(target)) ||
      x.status != 200 || ParseNetworkInterfaces(x.body, nic, nullptr) != SoapResult::kOk || nic.token.empty())
    return false;
  int prefix = 0;
  for (uint32_t m = NetToHost(mask); m & 0x80000000u; m <<= 1) ++prefix;
  const std::string address_text = FormatDottedNet(address);
  if (!Command(
          target.device_service, target, clock,
          [&](const UsernameToken* t) { return BuildSetNetworkInterfaces(t, nic.token, dhcp, address_text, prefix); },
          "SetNetworkInterfacesResponse", nullptr))
    return false;
  if (dhcp || gateway == 0) return true;
  // The camera may have moved already: the gateway goes to its new address, with the same
  // account (the camera's own account is kept by its MAC or its old address, which a record
  // of the new address alone would not find).
  const std::string gateway_text = FormatDottedNet(gateway);
  return Command(
      DeviceUrlAt(target.device_service, address_text), target, clock,
      [&](const UsernameToken* t) { return BuildSetNetworkDefaultGateway(t, gateway_text); },
      "SetNetworkDefaultGatewayResponse", nullptr);
}

CommandResult SetUserPassword(const DeviceTarget& target, std::string_view user, std::string_view password,
                              bool plain_http) {
  if (user.empty() || password.empty()) return CommandResult::kFail;
  const std::optional<DeviceAddress> where = ParseDeviceAddress(target.device_service);
  if (!where || (!where->tls && !plain_http)) return CommandResult::kFail;
  const DeviceCredentials& credentials = target.credentials;
  const int64_t clock = CommandClock(target);
  UsernameToken token = MakeUsernameToken(credentials.user, credentials.password, {}, CreatedAt(clock));
  SoapExchange x;
  const bool answered = Wanted(PostSoap(target.device_service, BuildGetUsers(&token), x, target.cancel, credentials,
                                        target.auth_cache, TargetTls(target)),
                               target.cancel);
  if (answered && x.basic_refused) return CommandResult::kBasicRefused;
  if (answered && x.status == 401) return CommandResult::kUnauthorized;
  std::vector<OnvifUser> users;
  SoapFault fault;
  const SoapResult listed = answered ? ParseUsers(x.body, users, &fault) : SoapResult::kMalformed;
  if (listed == SoapResult::kFault && fault.subcode.find("NotAuthorized") != std::string::npos)
    return CommandResult::kUnauthorized;
  if (x.status != 200 || listed != SoapResult::kOk) return CommandResult::kFail;
  // Over HTTPS the key must have been accepted before the password goes.
  if (where->tls && !x.tls_secure) return CommandResult::kFail;
  const OnvifUser* account = nullptr;
  for (const OnvifUser& u : users)
    if (u.user_name == user) account = &u;
  if (!account) return CommandResult::kFail;  // not one of the device's accounts: nothing sent
  token = MakeUsernameToken(credentials.user, credentials.password, {}, CreatedAt(clock));
  std::string envelope = BuildSetUser(&token, user, password, account->level);
  const bool sent = Wanted(
      PostSoap(target.device_service, envelope, x, target.cancel, credentials, target.auth_cache, TargetTls(target)),
      target.cancel);
  OPENSSL_cleanse(envelope.data(), envelope.size());
  if (!sent) return CommandResult::kFail;
  if (x.basic_refused) return CommandResult::kBasicRefused;
  if (x.status == 401) return CommandResult::kUnauthorized;
  return x.status == 200 && ParseSimpleResponse(x.body, "SetUserResponse", nullptr, nullptr) == SoapResult::kOk
             ? CommandResult::kSuccess
             : CommandResult::kFail;
}

bool UpgradeFirmware(const DeviceTarget& target, const void* image, size_t length, int receive_limit_ms) {
  const DeviceCredentials& credentials = target.credentials;
  const UsernameToken token =
      MakeUsernameToken(credentials.user, credentials.password, {}, CreatedAt(CommandClock(target)));
  SoapExchange x;
  std::string upload;
  if (!PostSoap(target.device_service, BuildStartFirmwareUpgrade(&token), x, target.cancel, credentials,
                target.auth_cache, TargetTls(target)) ||
      x.status != 200 || ParseFirmwareUpgrade(x.body, upload, nullptr) != SoapResult::kOk)
    return false;
  // The image goes only to the camera itself, never to another host a reply names.
  std::string host, camera_host;
  int port = 0, camera_port = 0;
  if (!SplitDeviceUrl(upload, host, port) || !SplitDeviceUrl(target.device_service, camera_host, camera_port) ||
      host != camera_host)
    return false;
  // Known to want Digest by now (StartFirmwareUpgrade learned it), a device gets the image
  // with its answer directly; one that challenges only now gets it a second time.
  if (!PostAuthenticated(upload, "application/octet-stream", image, length, credentials, target.auth_cache,
                         receive_limit_ms, x, target.cancel, TargetTls(target)))
    return false;
  return x.status == 200;
}

bool SetTime(const DeviceTarget& target, const TimeSetting& setting) {
  std::optional<int64_t> offset;
  const std::optional<DateTimeSettings> before =
      AskDateAndTime(target.device_service, target.cancel, TargetTls(target), offset);
  const int64_t clock = offset.value_or(0);
  const bool daylight = before && before->daylight_savings;
  if (setting.ntp) {
    if (setting.servers.empty()) return false;
    if (!Command(
            target.device_service, target, clock,
            [&](const UsernameToken* t) { return BuildSetNtp(t, setting.servers); }, "SetNTPResponse", nullptr))
      return false;
    return Command(
        target.device_service, target, clock,
        [&](const UsernameToken* t) { return BuildSetSystemDateAndTime(t, true, daylight, 0); },
        "SetSystemDateAndTimeResponse", nullptr);
  }
  // The token is stamped in the camera's time (it checks it against its own clock), the new
  // time is the PC's as the request is made, to the nearest second.
  return Command(
      target.device_service, target, clock,
      [&](const UsernameToken* t) { return BuildSetSystemDateAndTime(t, false, daylight, (NowUtcMs() + 500) / 1000); },
      "SetSystemDateAndTimeResponse", nullptr);
}

ClockSettings ReadClockSettings(const DeviceTarget& target, bool with_ntp) {
  ClockSettings read;
  const std::optional<DateTimeSettings> settings =
      AskDateAndTime(target.device_service, target.cancel, TargetTls(target), read.offset_s);
  if (settings) read.type = settings->type;
  if (!with_ntp) return read;
  const UsernameToken token =
      MakeUsernameToken(target.credentials.user, target.credentials.password, {}, CreatedAt(read.offset_s.value_or(0)));
  SoapExchange x;
  bool from_dhcp = false;
  read.ntp_read = Wanted(PostSoap(target.device_service, BuildGetNtp(&token), x, target.cancel, target.credentials,
                                  target.auth_cache, TargetTls(target)),
                         target.cancel) &&
                  x.status == 200 && ParseNtp(x.body, read.ntp_servers, from_dhcp, nullptr) == SoapResult::kOk;
  return read;
}

namespace {

// One media request with the target's account; the answer's outcome as CallResult, the
// fault in `fault`.
CallResult MediaCall(const std::string& url, const DeviceTarget& target, int64_t clock_offset_s,
                     const std::function<std::string(const UsernameToken*)>& build,
                     const std::function<SoapResult(const std::string&, SoapFault*)>& parse, SoapFault& fault) {
  const UsernameToken token =
      MakeUsernameToken(target.credentials.user, target.credentials.password, {}, CreatedAt(clock_offset_s));
  SoapExchange x;
  const bool answered =
      Wanted(PostSoap(url, build(&token), x, target.cancel, target.credentials, target.auth_cache, TargetTls(target)),
             target.cancel);
  fault = SoapFault{};
  const CallResult result = Outcome(answered, x, answered ? parse(x.body, &fault) : SoapResult::kMalformed);
  if (result == CallResult::kFault && fault.subcode.find("NotAuthorized") != std::string::npos)
    return CallResult::kUnauthorized;
  if (result == CallResult::kOk && x.status != 200) return CallResult::kMalformed;
  return result;
}

SnapshotUriAnswer Refused(CallResult result, const char* what, const SoapFault& fault) {
  SnapshotUriAnswer a;
  switch (result) {
    case CallResult::kUnauthorized:
      a.kind = SnapshotUriAnswer::Kind::kUnauthorized;
      a.reason = "credentials refused";
      return a;
    case CallResult::kBasicRefused:
      a.kind = SnapshotUriAnswer::Kind::kBasicRefused;
      a.reason = kBasicRefusedReason;
      return a;
    case CallResult::kNoAnswer:
      a.reason = std::string("no answer to ") + what;
      return a;
    case CallResult::kFault:
      a.reason =
          std::string(what) + " refused" + (fault.subcode.empty() ? "" : " (" + fault.subcode.substr(0, 64) + ")");
      return a;
    default:
      a.reason = std::string("malformed answer to ") + what;
      return a;
  }
}

}  // namespace

SnapshotUriAnswer FindSnapshotUri(const DeviceTarget& target) {
  const int64_t clock = CommandClock(target);
  if (target.cancel && *target.cancel) return {SnapshotUriAnswer::Kind::kFailed, {}, "stopped"};
  SoapFault fault;
  std::string media;
  const auto parse_media = [&media](const std::string& body, SoapFault* f) {
    return ParseMediaAddress(body, media, f);
  };
  CallResult result = MediaCall(target.device_service, target, clock, BuildGetMediaCapabilities, parse_media, fault);
  if (result == CallResult::kUnauthorized || result == CallResult::kBasicRefused || result == CallResult::kNoAnswer)
    return Refused(result, "GetCapabilities", fault);
  if (result != CallResult::kOk || media.empty()) {
    result = MediaCall(target.device_service, target, clock, BuildGetServices, parse_media, fault);
    if (result == CallResult::kUnauthorized || result == CallResult::kBasicRefused || result == CallResult::kNoAnswer)
      return Refused(result, "GetServices", fault);
  }
  if (media.empty())
    return {SnapshotUriAnswer::Kind::kNoSnapshot, {}, "no snapshot: the camera has no ONVIF media service"};
  if (!ParseCameraUri(media, target.address))
    return {SnapshotUriAnswer::Kind::kFailed, {}, "the media service is not on the camera's address"};

  std::vector<std::string> profiles;
  result = MediaCall(
      media, target, clock, BuildGetProfiles,
      [&profiles](const std::string& body, SoapFault* f) { return ParseProfiles(body, profiles, f); }, fault);
  if (result != CallResult::kOk) return Refused(result, "GetProfiles", fault);
  if (profiles.empty())
    return {SnapshotUriAnswer::Kind::kNoSnapshot, {}, "no snapshot: the camera has no media profile"};

  std::string uri;
  result = MediaCall(
      media, target, clock, [&profiles](const UsernameToken* t) { return BuildGetSnapshotUri(t, profiles.front()); },
      [&uri](const std::string& body, SoapFault* f) { return ParseSnapshotUri(body, uri, f); }, fault);
  if (result == CallResult::kFault)
    return {SnapshotUriAnswer::Kind::kNoSnapshot, {}, "no snapshot: the camera refused GetSnapshotUri"};
  if (result != CallResult::kOk) return Refused(result, "GetSnapshotUri", fault);
  if (!ParseCameraUri(uri, target.address))
    return {SnapshotUriAnswer::Kind::kFailed, {}, "the snapshot URI is not an http(s) URI on the camera's address"};
  return {SnapshotUriAnswer::Kind::kUri, uri, {}};
}

}  // namespace orv::onvif
