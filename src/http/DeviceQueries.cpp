#include "http/DeviceQueries.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

#include "base/Ipv4.h"
#include "model/DeviceCredentials.h"
#include "net/HttpClient.h"
#include "protocols/onvif/OnvifDevice.h"

namespace orv {

std::string CameraBaseUrl(const CameraRecord& camera) {
  std::string url = "http://";
  url += camera.ip_address;
  // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on "..." + std::to_string() here.
  if (camera.http_port != 0 && camera.http_port != 80) {
    url += ':';
    url += std::to_string(camera.http_port);
  }
  return url;
}

bool CgiKeyValue(std::string_view line, std::string_view key, std::string_view& value) {
  if (line.substr(0, key.size()) != key) return false;
  value = line.substr(key.size());
  return true;
}

std::string XmlElementText(std::string_view body, std::string_view open, std::string_view close, bool* found) {
  const size_t a = body.find(open);
  const size_t b = body.find(close);
  if (found) *found = a != std::string_view::npos && b != std::string_view::npos;
  if (a == std::string_view::npos || b == std::string_view::npos) return {};
  const size_t start = a + open.size();
  if (b <= start) return {};
  return std::string(body.substr(start, b - start));
}

namespace {

void ParseMacInto(std::string_view text, uint8_t mac[6]) {
  const std::string copy(text);
  unsigned v[6] = {};
  const int got = std::sscanf(copy.c_str(), "%02X:%02X:%02X:%02X:%02X:%02X", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  for (int i = 0; i < got && i < 6; ++i) mac[i] = static_cast<uint8_t>(v[i]);
}

}  // namespace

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

void QueryPsiaDeviceInfo(CHttpClient& client, CameraRecord& camera, DiscoveryReceiver* receiver) {
  std::string version = "Not Available";
  std::string date;
  client.SetBodyCap(kQueryBodyCap);
  if (client.Perform(CameraBaseUrl(camera) + kPsiaDeviceInfoPath, REQUEST_GET, kQueryConnectLimitMs,
                     kQueryReceiveLimitMs, 3)) {
    const std::string& body = client.GetBodyText();
    version = XmlElementText(body, "<firmwareVersion>", "</firmwareVersion>");
    date = XmlElementText(body, "<firmwareReleasedDate>", "</firmwareReleasedDate>");
  } else if (client.Unauthorized()) {
    version = kUnauthorizedText;
  }
  CopyText(camera.firmware_version, version);
  CopyText(camera.firmware_date, date);
  if (receiver) receiver->CameraUpdated(&camera);
}

namespace {

// What an unsuccessful probe of one port may have written.
void ClearProbedFields(CameraRecord& camera) {
  camera.name[0] = camera.model[0] = camera.serial_number[0] = camera.mac_text[0] = '\0';
  camera.firmware_version[0] = camera.firmware_date[0] = camera.ip_mode[0] = '\0';
  std::fill(std::begin(camera.mac), std::end(camera.mac), uint8_t{0});
  camera.subnet_mask = camera.gateway = 0;
}

}  // namespace

bool HttpCameraQueries::ProbeAddress(CameraRecord& record, DiscoveryReceiver& receiver,
                                     const std::atomic<bool>* cancel) {
  // Each port of the record's list in turn (none: its own port) until one answers as a
  // camera; the record keeps that port (0 for 80, as a record without one), so every later
  // request goes there.
  std::vector<uint16_t> ports;
  for (uint16_t port : record.probe_ports)
    if (port != 0) ports.push_back(port);
  if (ports.empty()) ports.push_back(record.http_port == 0 ? 80 : record.http_port);
  for (uint16_t port : ports) {
    if (cancel && cancel->load()) return false;
    record.http_port = port == 80 ? 0 : port;
    CHttpClient client;
    client.SetCancelFlag(cancel);
    client.SetCredentials(CredentialsForCamera(record));
    const bool answered = QueryCgiDeviceInfo(client, record) && QueryCgiIpAddress(client, record);
    client.Close();
    if (answered) return receiver.DeliverCamera(&record);
    ClearProbedFields(record);
  }
  return false;
}

bool HttpCameraQueries::QueryOnvifDevice(CameraRecord& record, const std::atomic<bool>* cancel) {
  return onvif::QueryDevice(record, cancel) == onvif::CallResult::kOk;
}

void HttpCameraQueries::QueryFullInfo(CameraRecord& record, DiscoveryReceiver& receiver,
                                      const std::atomic<bool>* cancel) {
  CHttpClient client;
  client.SetCancelFlag(cancel);
  client.SetCredentials(CredentialsForCamera(record));
  QueryPsiaDeviceInfo(client, record, &receiver);
  client.Close();
}

CameraQueries& HttpQueries() {
  static HttpCameraQueries queries;
  return queries;
}

int RunUnicastProbe(QueryJob* job) {
  std::unique_ptr<QueryJob> owned(job);
  // A receiver that takes the record owns it from here; otherwise the job deletes it.
  if (job->receiver && HttpQueries().ProbeAddress(*job->camera, *job->receiver, job->cancel)) job->owns_camera = false;
  return 0;
}

int RunFullInfoQuery(QueryJob* job) {
  std::unique_ptr<QueryJob> owned(job);
  CHttpClient client;
  client.SetCancelFlag(job->cancel);
  client.SetCredentials(CredentialsForCamera(*job->camera));
  QueryPsiaDeviceInfo(client, *job->camera, job->receiver);
  client.Close();
  return 0;
}

}  // namespace orv
