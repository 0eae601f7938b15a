#include "http/DeviceCommands.h"

#include <cstring>
#include <memory>

#include "base/AsciiText.h"
#include "base/Ipv4.h"
#include "http/DeviceQueries.h"
#include "model/DeviceCredentials.h"
#include "net/HttpClient.h"
#include "protocols/onvif/OnvifDevice.h"
#include "protocols/onvif/OnvifXml.h"
#include "protocols/vendor/Datagrams.h"

namespace orv {
namespace {

constexpr int kCommandRepeatCount = 3;

void Report(const CommandJob* job, int result) {
  if (job->receiver) job->receiver->CommandFinished(job->camera, result);
}

// 1 or 0 by the command's own rule; kResultUnauthorized when the camera refused the
// credentials.
int Outcome(const CHttpClient& client, bool ok) {
  if (client.Unauthorized()) return kResultUnauthorized;
  return ok ? 1 : 0;
}

// Every line end becomes CR LF.
std::string NormaliseLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // its LF follows
    if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

bool PsiaStatusOk(bool performed, std::string_view body) {
  if (!performed) return false;
  bool found = false;
  const std::string code = XmlElementText(body, "<statusCode>", "</statusCode>", &found);
  return found && code == "1";
}

bool CgiAnswerOk(bool performed, std::string_view body) {
  return performed && body.find("OK") != std::string_view::npos;
}

std::string HttpCommandUrl(const CameraRecord& camera, std::string_view command) {
  std::string url = CameraBaseUrl(camera);
  if (command.empty() || command.front() != '/') url += '/';
  for (char c : command) {
    if (c == ' ')
      url += "%20";
    else
      url += c;
  }
  return url;
}

std::string SetIpCgiUrl(const CameraRecord& camera, Addressing addressing, uint32_t address, uint32_t mask,
                        uint32_t gateway) {
  const char* type = addressing == Addressing::Static ? "static" : addressing == Addressing::Dhcp ? "dynamic" : "apipa";
  std::string url = CameraBaseUrl(camera) + "/cgi-bin/httpapi/system.cgi?svc=ipaddress&action=sets";
  url += "&addressingType=";
  url += type;
  url += "&ipAddress=" + FormatDottedNet(address);
  url += "&subnetMask=" + FormatDottedNet(mask);
  url += "&DefaultGateway=" + FormatDottedNet(gateway);
  return url;
}

void ApplyAddressChange(CameraRecord& camera, const AddressChange& change) {
  CopyText(camera.ip_mode, AddressingModeText(change.addressing));
  if (change.addressing == Addressing::Static) CopyText(camera.ip_address, FormatDottedNet(change.address));
  // An ONVIF camera's device service follows it, so every later request goes there.
  if (change.addressing == Addressing::Static && camera.device_service[0])
    CopyText(camera.device_service, onvif::DeviceUrlAt(camera.device_service, camera.ip_address));
}

bool HasControlCharacter(std::string_view path) {
  for (char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

int UpdateFirmware(CommandJob* job) {
  CHttpClient client;
  client.SetCancelFlag(job->cancel);
  client.SetCredentials(CredentialsForCamera(*job->camera));
  client.SetBodyCap(kCommandBodyCap);
  client.SetBody(static_cast<const uint8_t*>(job->data), job->data_length);
  int told = -1;  // lives as long as the client that calls the progress function
  if (job->receiver) {
    client.SetProgressFunction([job, &told](size_t sent, size_t total) {
      const int percent = total ? static_cast<int>(sent * 100 / total) : 100;
      if (percent == told) return;
      told = percent;
      job->receiver->CommandProgress(job->camera, percent);
    });
  }
  const bool performed = client.Perform(CameraBaseUrl(*job->camera) + "/PSIA/System/updateFirmware", REQUEST_PUT, 0,
                                        kFirmwareReceiveLimitMs, kCommandRepeatCount);
  const int result = Outcome(client, PsiaStatusOk(performed, client.GetBodyText()));
  client.Close();
  return result;
}

int RebootCamera(CommandJob* job) {
  CHttpClient client;
  client.SetCancelFlag(job->cancel);
  client.SetCredentials(CredentialsForCamera(*job->camera));
  client.SetBodyCap(kCommandBodyCap);
  const bool performed = client.Perform(CameraBaseUrl(*job->camera) + "/PSIA/System/reboot", REQUEST_PUT, 0,
                                        kCommandReceiveLimitMs, kCommandRepeatCount);
  const int result = Outcome(client, PsiaStatusOk(performed, client.GetBodyText()));
  client.Close();
  return result;
}

int ResetCamera(CommandJob* job) {
  CHttpClient client;
  client.SetCancelFlag(job->cancel);
  client.SetCredentials(CredentialsForCamera(*job->camera));
  client.SetBodyCap(kCommandBodyCap);
  const bool performed =
      client.Perform(CameraBaseUrl(*job->camera) + "/cgi-bin/httpapi/system.cgi?svc=factoryReset&action=exec",
                     REQUEST_GET, 0, kCommandReceiveLimitMs, kCommandRepeatCount);
  const int result = Outcome(client, CgiAnswerOk(performed, client.GetBodyText()));
  client.Close();
  return result;
}

int SetCameraAddress(CommandJob* job) {
  CameraRecord& camera = *job->camera;
  int result = 0;
  if (camera.origin == ORIGIN_UNICAST) {
    CHttpClient client;
    client.SetCancelFlag(job->cancel);
    client.SetCredentials(CredentialsForCamera(camera));
    client.SetBodyCap(kCommandBodyCap);
    const bool performed =
        client.Perform(SetIpCgiUrl(camera, job->addressing, job->new_address, job->new_mask, job->new_gateway),
                       REQUEST_GET, 0, kCommandReceiveLimitMs, kCommandRepeatCount);
    result = Outcome(client, CgiAnswerOk(performed, client.GetBodyText()));
    client.Close();
  } else {
    if (SetIpByDatagram(camera.local_address, camera.mac, job->addressing, job->new_address, job->new_mask,
                        job->new_gateway, job->cancel)) {
      if (job->receiver) job->receiver->AddressChanged(&camera, AddressChange{job->addressing, job->new_address});
      result = 1;
    }
  }
  return result;
}

int SendHttpCommand(CommandJob* job) {
  const CameraRecord& camera = *job->camera;
  const std::string_view command = job->data ? static_cast<const char*>(job->data) : "";
  std::string log = camera.ip_address;
  int result = 0;
  if (HasControlCharacter(command)) {
    // A CR or LF in the path would end the request line and let the text write headers or
    // a second request of its own: such a command is never sent.
    log += " : Not sent: the command holds a control character\r\n";
  } else {
    CHttpClient client;
    client.SetCancelFlag(job->cancel);
    client.SetCredentials(CredentialsForCamera(camera));
    client.SetBodyCap(kHttpCommandBodyCap);
    if (client.Perform(HttpCommandUrl(camera, command), REQUEST_GET, 0, kCommandReceiveLimitMs, kCommandRepeatCount)) {
      log += " : Connected\r\n";
      result = static_cast<int>(std::strtol(client.GetStatusText().c_str(), nullptr, 10));
      const std::string body = NormaliseLineEnds(client.GetBodyText());
      log += client.GetHeaderText();
      log += body;
      if (EqualsIgnoringCase(body, "FAIL\r\n") || EqualsIgnoringCase(body, "FAIL")) result = 1;
    } else if (client.Unauthorized()) {
      log += std::string(" : ") + kUnauthorizedText + "\r\n";
      result = kResultUnauthorized;
    } else {
      log += " : Not Available\r\n";
    }
    client.Close();
  }
  log += "===============================\r\n\r\n";
  if (job->log_receiver) job->log_receiver->CommandLog(std::move(log));
  return result;
}

// A camera found by ONVIF alone gets the same commands through its device service; the
// results read as those of the other cameras ("Success" or "Fail").
int RunOnvifCommand(CommandJob* job) {
  CameraRecord& camera = *job->camera;
  bool ok = false;
  switch (job->kind) {
    case CommandKind::FirmwareUpdate:
      ok = onvif::UpgradeFirmware(camera, job->data, static_cast<size_t>(job->data_length > 0 ? job->data_length : 0),
                                  kFirmwareReceiveLimitMs, job->cancel);
      break;
    case CommandKind::Reboot:
      ok = onvif::SystemReboot(camera, job->cancel);
      break;
    case CommandKind::FactoryReset:
      ok = onvif::FactoryDefaultHard(camera, job->cancel);
      break;
    case CommandKind::SetIp:
      if (job->addressing == Addressing::Apipa) break;  // ONVIF has no APIPA setting
      ok = onvif::SetAddress(camera, job->addressing == Addressing::Dhcp, job->new_address, job->new_mask,
                             job->new_gateway, job->cancel);
      // Handed to the receiver like a set-IP by datagram (it writes the record).
      if (ok && job->receiver) job->receiver->AddressChanged(&camera, AddressChange{job->addressing, job->new_address});
      break;
    case CommandKind::HttpCommand:
      return SendHttpCommand(job);
  }
  return ok ? 1 : 0;
}

int RunCommandJob(CommandJob* job) {
  std::unique_ptr<CommandJob> owned(job);
  job->camera->busy = 1;
  if (job->receiver) job->receiver->CommandStarted(job->camera);
  if (job->addressing != Addressing::Static) {
    job->new_address = 0;
    job->new_mask = 0;
    job->new_gateway = 0;
  }
  // An address that cannot be a camera's (named by whoever answered discovery) gets no
  // request and no password; the set-IP datagram goes to the camera's MAC, not there.
  const bool by_datagram = job->kind == CommandKind::SetIp && job->camera->origin == ORIGIN_BROADCAST;
  if (job->camera->address_trust == ADDRESS_NEVER && !by_datagram) {
    if (job->kind == CommandKind::HttpCommand && job->log_receiver)
      job->log_receiver->CommandLog(
          std::string(job->camera->ip_address) +
          " : Not sent: the address cannot be a camera's\r\n===============================\r\n\r\n");
    Report(job, 0);
    return 0;
  }
  // What the check compares with is taken before the command changes it. The check speaks
  // the camera's own protocol: ONVIF for a camera found by ONVIF alone.
  const bool checking = job->check && HasCheck(job->kind);
  CheckRequest check;
  if (checking) {
    check.kind = job->kind;
    check.camera = job->camera;
    check.addressing = job->addressing;
    check.new_address = job->new_address;
    check.new_mask = job->new_mask;
    check.cancel = job->cancel;
    PrepareCheck(check, job->check_limits);
  }
  int result = 0;
  if (job->camera->origin == ORIGIN_ONVIF) {
    result = RunOnvifCommand(job);
  } else {
    switch (job->kind) {
      case CommandKind::FirmwareUpdate:
        result = UpdateFirmware(job);
        break;
      case CommandKind::Reboot:
        result = RebootCamera(job);
        break;
      case CommandKind::FactoryReset:
        result = ResetCamera(job);
        break;
      case CommandKind::SetIp:
        result = SetCameraAddress(job);
        break;
      case CommandKind::HttpCommand:
        result = SendHttpCommand(job);
        break;
    }
  }
  if (checking && CommandSucceeded(job->kind, result) && !(job->cancel && job->cancel->load())) {
    if (job->receiver) job->receiver->CheckStarted(job->camera, result);
    CheckResult found = CheckCommand(check, job->check_limits);
    if (job->receiver) job->receiver->CheckFinished(job->camera, std::move(found));
  }
  Report(job, result);
  return 0;
}

std::vector<std::unique_ptr<CommandJob>> MakeCommandJobs(const std::vector<CameraRecord*>& cameras,
                                                         const CommandBatch& batch) {
  std::vector<std::unique_ptr<CommandJob>> jobs;
  uint32_t k = 0;
  for (CameraRecord* camera : cameras) {
    if (!camera) continue;
    auto job = std::make_unique<CommandJob>();
    job->receiver = batch.receiver;
    job->log_receiver = batch.log_receiver;
    job->cancel = batch.cancel;
    job->kind = batch.kind;
    job->camera = camera;
    job->data = batch.data;
    job->data_length = batch.data_length;
    job->check = batch.check;
    job->check_limits = batch.check_limits;
    if (batch.kind == CommandKind::SetIp) {
      job->addressing = batch.addressing;
      job->new_address = HostToNet(batch.first_address + k);  // wraps at 2^32
      job->new_mask = batch.mask;
      job->new_gateway = batch.gateway;
    }
    ++k;
    jobs.push_back(std::move(job));
  }
  return jobs;
}

std::string ResultText(CommandKind kind, int result) {
  if (result == kResultUnauthorized) return kUnauthorizedText;
  if (kind != CommandKind::HttpCommand) return result ? "Success" : "Fail";
  if (result == 1) return "FAIL";
  if (result == 200) return "HTTP Status OK (200)";
  return "Not Available";
}

bool CommandSucceeded(CommandKind kind, int result) {
  return kind == CommandKind::HttpCommand ? result == 200 : result == 1;
}

}  // namespace orv
