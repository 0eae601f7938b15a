#include "protocols/psia/PsiaDriver.h"

#include "net/HttpClient.h"
#include "protocols/psia/Psia.h"

namespace orv {

CommandResult PsiaDriver::Reboot(const DeviceTarget& target) const {
  CHttpClient client;
  UseTarget(client, target);
  client.SetBodyCap(kCommandBodyCap);
  const bool performed =
      client.Perform(target.BaseUrl() + kPsiaRebootPath, REQUEST_PUT, 0, kCommandReceiveLimitMs, kCommandRepeatCount);
  const CommandResult result = HttpCommandResult(client, PsiaStatusOk(performed, client.GetBodyText()));
  client.Close();
  return result;
}

CommandResult PsiaDriver::UpdateFirmware(const DeviceTarget& target, std::span<const uint8_t> image,
                                         const UploadProgress& progress) const {
  CHttpClient client;
  UseTarget(client, target);
  client.SetBodyCap(kCommandBodyCap);
  client.SetBody(image.data(), static_cast<int32_t>(image.size()));
  int told = -1;  // lives as long as the client that calls the progress function
  if (progress) {
    client.SetProgressFunction([&progress, &told](size_t sent, size_t total) {
      const int percent = total ? static_cast<int>(sent * 100 / total) : 100;
      if (percent == told) return;
      told = percent;
      progress(percent);
    });
  }
  const bool performed = client.Perform(target.BaseUrl() + kPsiaUpdateFirmwarePath, REQUEST_PUT, 0,
                                        kFirmwareReceiveLimitMs, kCommandRepeatCount);
  const CommandResult result = HttpCommandResult(client, PsiaStatusOk(performed, client.GetBodyText()));
  client.Close();
  return result;
}

namespace {

// One PUT of `document` to `path`; the answer's status document judges it.
CommandResult PutDocument(const DeviceTarget& target, const char* path, const std::string& document) {
  CHttpClient client;
  UseTarget(client, target);
  client.SetBodyCap(kCommandBodyCap);
  client.SetBody(reinterpret_cast<const uint8_t*>(document.data()), static_cast<int32_t>(document.size()));
  const bool performed =
      client.Perform(target.BaseUrl() + path, REQUEST_PUT, 0, kCommandReceiveLimitMs, kCommandRepeatCount);
  const CommandResult result = HttpCommandResult(client, PsiaStatusOk(performed, client.GetBodyText()));
  client.Close();
  return result;
}

}  // namespace

CommandResult PsiaDriver::SetTime(const DeviceTarget& target, const TimeSetting& setting) const {
  if (!setting.ntp) {
    // The PC's time as the request is made, to the nearest second.
    const int64_t now_s = (NowUtcMs() + 500) / 1000;
    return PutDocument(target, kPsiaTimePath, BuildPsiaTime("manual", now_s));
  }
  if (setting.servers.empty()) return CommandResult::kFail;
  const CommandResult servers = PutDocument(target, kPsiaNtpServersPath, BuildPsiaNtpServers(setting.servers));
  if (servers != CommandResult::kSuccess) return servers;
  return PutDocument(target, kPsiaTimePath, BuildPsiaTime("NTP", std::nullopt));
}

}  // namespace orv
