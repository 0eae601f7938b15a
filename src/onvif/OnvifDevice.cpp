#include "onvif/OnvifDevice.h"

#include <arpa/inet.h>

#include <cstdio>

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

bool SplitDeviceUrl(const std::string& url, std::string& host, int& port) {
  UrlParts parts;
  if (url.rfind("http://", 0) != 0 || !CHttpClient::SplitUrl(url, parts)) return false;
  in_addr a{};
  if (inet_pton(AF_INET, parts.host.c_str(), &a) != 1 || parts.port <= 0 || parts.port > 65535) return false;
  host = parts.host;
  port = parts.port;
  return true;
}

bool PostSoap(const std::string& url, const std::string& envelope, SoapExchange& out, const std::atomic<bool>* cancel) {
  out = SoapExchange{};
  UrlParts parts;
  if (url.rfind("http://", 0) != 0 || !CHttpClient::SplitUrl(url, parts)) return false;
  CHttpClient client;
  client.SetCancelFlag(cancel);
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
  if (out.body.size() > kMaxSoapResponseBytes) out.body.clear();
  return true;
}

CallResult QueryDevice(CameraRecord& camera, const std::atomic<bool>* cancel) {
  const std::string url = camera.device_service;
  const DeviceCredentials credentials = GetDeviceCredentials();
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

}  // namespace orv::onvif
