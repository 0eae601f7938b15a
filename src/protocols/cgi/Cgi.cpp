#include "protocols/cgi/Cgi.h"

#include <arpa/inet.h>

#include <cstdio>

#include "base/Ipv4.h"
#include "net/HttpClient.h"
#include "protocols/CameraHttp.h"

namespace orv {
namespace {

void ParseMacInto(std::string_view text, uint8_t mac[6]) {
  const std::string copy(text);
  unsigned v[6] = {};
  const int got = std::sscanf(copy.c_str(), "%02X:%02X:%02X:%02X:%02X:%02X", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  for (int i = 0; i < got && i < 6; ++i) mac[i] = static_cast<uint8_t>(v[i]);
}

}  // namespace

bool CgiKeyValue(std::string_view line, std::string_view key, std::string_view& value) {
  if (line.substr(0, key.size()) != key) return false;
  value = line.substr(key.size());
  return true;
}

bool QueryCgiDeviceInfo(CHttpClient& client, CameraRecord& camera) {
  client.SetBodyCap(kQueryBodyCap);
  if (!client.Perform(CameraBaseUrl(camera) + kCgiDeviceInfoPath, REQUEST_GET, kQueryConnectLimitMs,
                      kQueryReceiveLimitMs, camera.probe_attempts))
    return false;
  char local[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &client.LocalEndpoint().sin_addr, local, sizeof local);
  CopyText(camera.local_address, local);
  const std::string& body = client.GetBodyText();
  ForEachCgiLine(body, [&](std::string_view line) {
    std::string_view value;
    if (CgiKeyValue(line, "deviceName=", value)) CopyText(camera.name, value);
    if (CgiKeyValue(line, "model=", value)) CopyText(camera.model, value);
    if (CgiKeyValue(line, "serialNumber=", value)) CopyText(camera.serial_number, value);
    if (CgiKeyValue(line, "macAddress=", value)) {
      CopyText(camera.mac_text, value);
      ParseMacInto(value, camera.mac);
    }
    if (camera.full_info && CgiKeyValue(line, "firmwareVersion=", value)) CopyText(camera.firmware_version, value);
    if (camera.full_info && CgiKeyValue(line, "firmwareReleasedDate=", value)) CopyText(camera.firmware_date, value);
  });
  return camera.name[0] && camera.model[0] && camera.serial_number[0] && camera.mac_text[0];
}

bool QueryCgiIpAddress(CHttpClient& client, CameraRecord& camera) {
  client.SetBodyCap(kQueryBodyCap);
  if (!client.Perform(CameraBaseUrl(camera) + kCgiIpAddressPath, REQUEST_GET, kQueryConnectLimitMs,
                      kQueryReceiveLimitMs, camera.probe_attempts))
    return false;
  const std::string& body = client.GetBodyText();
  ForEachCgiLine(body, [&](std::string_view line) {
    std::string_view value;
    if (CgiKeyValue(line, "addressingType=", value)) {
      if (value == "static")
        CopyText(camera.ip_mode, "static");
      else if (value == "dynamic")
        CopyText(camera.ip_mode, "dhcp");
      else if (value == "apipa")
        CopyText(camera.ip_mode, "apipa");
    }
    if (CgiKeyValue(line, "subnetMask=", value)) camera.subnet_mask = ParseDottedNet(value);
    if (CgiKeyValue(line, "DefaultGateway=", value)) camera.gateway = ParseDottedNet(value);
  });
  return true;
}

bool CgiAnswerOk(bool performed, std::string_view body) {
  return performed && body.find("OK") != std::string_view::npos;
}

std::string SetIpCgiUrl(std::string_view base_url, Addressing addressing, uint32_t address, uint32_t mask,
                        uint32_t gateway) {
  const char* type = addressing == Addressing::Static ? "static" : addressing == Addressing::Dhcp ? "dynamic" : "apipa";
  std::string url(base_url);
  url += "/cgi-bin/httpapi/system.cgi?svc=ipaddress&action=sets";
  url += "&addressingType=";
  url += type;
  url += "&ipAddress=" + FormatDottedNet(address);
  url += "&subnetMask=" + FormatDottedNet(mask);
  url += "&DefaultGateway=" + FormatDottedNet(gateway);
  return url;
}

std::string SetIpCgiUrl(const CameraRecord& camera, Addressing addressing, uint32_t address, uint32_t mask,
                        uint32_t gateway) {
  return SetIpCgiUrl(CameraBaseUrl(camera), addressing, address, mask, gateway);
}

}  // namespace orv
