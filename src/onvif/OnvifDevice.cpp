#include "onvif/OnvifDevice.h"

#include <arpa/inet.h>

#include <cstdio>
#include <functional>

#include "discovery/Ipv4.h"
#include "http/DeviceCredentials.h"
#include "http/HttpClient.h"
#include "onvif/Soap.h"

namespace orv::onvif {
namespace {

int StatusNumber(const std::string& text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || value > 999) break;
    value = value * 10 + (c - '0');
  }
  return value;
}

CallResult Outcome(bool answered, const SoapExchange& x, SoapResult parsed) {
  if (!answered) return CallResult::kNoAnswer;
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
  if (text.size() != 17 || std::sscanf(text.c_str(), "%2x%c%2x%c%2x%c%2x%c%2x%c%2x", &v[0], &s[0], &v[1], &s[1],
                                       &v[2], &s[2], &v[3], &s[3], &v[4], &s[4], &v[5]) != 11)
    return false;
  for (char c : s)
    if (c != ':' && c != '-') return false;
  for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(v[i]);
  return true;
}

}  // namespace

bool PostSoap(const std::string& url, const std::string& envelope, SoapExchange& out, const std::atomic<bool>* cancel) {
  out = SoapExchange{};
  UrlParts parts;
  if (url.rfind("http://", 0) != 0 || !CHttpClient::SplitUrl(url, parts)) return false;
  CHttpClient client;
  client.SetCancelFlag(cancel);
  client.SetBodyCap(kMaxSoapResponseBytes);  // a longer answer fails, unread
  if (!client.Connect(parts.host, parts.port, kSoapConnectLimitMs)) return false;
  // A fixed head; the path and authority come from the URL the device gave, which the
  // client's URL splitting has bounded; CR and LF in them would end the line, so refuse.
  for (const std::string* part : {&parts.path, &parts.authority})
    if (part->find_first_of("\r\n") != std::string::npos) return false;
  const std::string request = "POST " + (parts.path.empty() ? std::string("/") : parts.path) +
                              " HTTP/1.1\r\nHost: " + parts.authority +
                              "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " +
                              std::to_string(envelope.size()) + "\r\nConnection: close\r\n\r\n" + envelope;
  if (client.SendAll(request.data(), request.size()) != static_cast<long long>(request.size())) return false;
  const long long read = client.ReadResponse(kSoapReceiveLimitMs);
  client.Close();
  if (read < 0) return false;
  out.status = StatusNumber(client.GetStatusText());
  out.body = client.GetBodyText();
  return true;
}

CallResult QueryDevice(CameraRecord& camera, const std::atomic<bool>* cancel) {
  const std::string url = camera.device_service;
  const DeviceCredentials credentials = CredentialsForCamera(camera);
  SoapExchange x;
  UsernameToken token = MakeUsernameToken(credentials.user, credentials.password);
  bool answered = PostSoap(url, BuildGetDeviceInformation(&token), x, cancel);
  DeviceInformation info;
  SoapFault fault;
  const CallResult result =
      Outcome(answered, x, answered ? ParseDeviceInformation(x.body, info, &fault) : SoapResult::kMalformed);
  if (result != CallResult::kOk) return result;
  if (!info.model.empty()) CopyText(camera.model, info.model);
  if (!info.serial_number.empty()) CopyText(camera.serial_number, info.serial_number);
  if (!info.firmware_version.empty()) CopyText(camera.firmware_version, info.firmware_version);

  token = MakeUsernameToken(credentials.user, credentials.password);  // a fresh nonce per request
  answered = PostSoap(url, BuildGetNetworkInterfaces(&token), x, cancel);
  NetworkInterface nic;
  if (Outcome(answered, x, answered ? ParseNetworkInterfaces(x.body, nic, &fault) : SoapResult::kMalformed) ==
      CallResult::kOk) {
    if (ParseMacText(nic.mac, camera.mac)) CopyText(camera.mac_text, FormatMac(camera.mac));
    CopyText(camera.ip_mode, nic.dhcp ? "dhcp" : "static");
    if (nic.prefix > 0) camera.subnet_mask = PrefixMask(nic.prefix);
  }
  return CallResult::kOk;
}

namespace {

// One authenticated request answered by the device-namespace element `response`; false on
// no answer, a fault, a 401 or anything else.
bool Command(const CameraRecord& camera, const std::function<std::string(const UsernameToken*)>& build,
             const char* response, std::string* message, const std::atomic<bool>* cancel) {
  const DeviceCredentials credentials = CredentialsForCamera(camera);
  const UsernameToken token = MakeUsernameToken(credentials.user, credentials.password);
  SoapExchange x;
  if (!PostSoap(camera.device_service, build(&token), x, cancel) || x.status != 200) return false;
  return ParseSimpleResponse(x.body, response, message, nullptr) == SoapResult::kOk;
}

}  // namespace

bool SystemReboot(const CameraRecord& camera, const std::atomic<bool>* cancel) {
  return Command(camera, BuildSystemReboot, "SystemRebootResponse", nullptr, cancel);
}

bool FactoryDefaultHard(const CameraRecord& camera, const std::atomic<bool>* cancel) {
  return Command(camera, BuildSetSystemFactoryDefaultHard, "SetSystemFactoryDefaultResponse", nullptr, cancel);
}

bool SetAddress(const CameraRecord& camera, bool dhcp, uint32_t address, uint32_t mask, uint32_t gateway,
                const std::atomic<bool>* cancel) {
  // The interface token first: SetNetworkInterfaces names the interface it changes.
  const DeviceCredentials credentials = CredentialsForCamera(camera);
  UsernameToken token = MakeUsernameToken(credentials.user, credentials.password);
  SoapExchange x;
  NetworkInterface nic;
  if (!PostSoap(camera.device_service, BuildGetNetworkInterfaces(&token), x, cancel) || x.status != 200 ||
      ParseNetworkInterfaces(x.body, nic, nullptr) != SoapResult::kOk || nic.token.empty())
    return false;
  int prefix = 0;
  for (uint32_t m = NetToHost(mask); m & 0x80000000u; m <<= 1) ++prefix;
  const std::string address_text = FormatDottedNet(address);
  if (!Command(
          camera,
          [&](const UsernameToken* t) { return BuildSetNetworkInterfaces(t, nic.token, dhcp, address_text, prefix); },
          "SetNetworkInterfacesResponse", nullptr, cancel))
    return false;
  if (dhcp || gateway == 0) return true;
  // The camera may have moved already: the gateway goes to its new address.
  CameraRecord moved_to;
  CopyText(moved_to.device_service, DeviceUrlAt(camera.device_service, address_text));
  const std::string gateway_text = FormatDottedNet(gateway);
  return Command(
      moved_to, [&](const UsernameToken* t) { return BuildSetNetworkDefaultGateway(t, gateway_text); },
      "SetNetworkDefaultGatewayResponse", nullptr, cancel);
}

bool UpgradeFirmware(const CameraRecord& camera, const void* image, size_t length, int receive_limit_ms,
                     const std::atomic<bool>* cancel) {
  const DeviceCredentials credentials = CredentialsForCamera(camera);
  const UsernameToken token = MakeUsernameToken(credentials.user, credentials.password);
  SoapExchange x;
  std::string upload;
  if (!PostSoap(camera.device_service, BuildStartFirmwareUpgrade(&token), x, cancel) || x.status != 200 ||
      ParseFirmwareUpgrade(x.body, upload, nullptr) != SoapResult::kOk)
    return false;
  // The image goes only to the camera itself, never to another host a reply names.
  std::string host, camera_host;
  int port = 0, camera_port = 0;
  UrlParts parts;
  if (!SplitDeviceUrl(upload, host, port) || !SplitDeviceUrl(camera.device_service, camera_host, camera_port) ||
      host != camera_host || !CHttpClient::SplitUrl(upload, parts) ||
      parts.path.find_first_of("\r\n") != std::string::npos || parts.authority.find_first_of("\r\n") != std::string::npos)
    return false;
  CHttpClient client;
  client.SetCancelFlag(cancel);
  client.SetBodyCap(kMaxSoapResponseBytes);
  if (!client.Connect(host, port, kSoapConnectLimitMs)) return false;
  const std::string head = "POST " + (parts.path.empty() ? std::string("/") : parts.path) + " HTTP/1.1\r\nHost: " +
                           parts.authority + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                           std::to_string(length) + "\r\nConnection: close\r\n\r\n";
  const bool sent = client.SendAll(head.data(), head.size()) == static_cast<long long>(head.size()) &&
                    (length == 0 || client.SendAll(image, length) == static_cast<long long>(length));
  const bool ok = sent && client.ReadResponse(receive_limit_ms) >= 0 && StatusNumber(client.GetStatusText()) == 200;
  client.Close();
  return ok;
}

}  // namespace orv::onvif
