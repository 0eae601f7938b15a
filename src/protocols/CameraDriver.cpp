#include "protocols/CameraDriver.h"

#include "net/HttpClient.h"

namespace orv {

CommandResult CameraDriver::Reboot(const DeviceTarget&) const { return CommandResult::kFail; }

CommandResult CameraDriver::FactoryReset(const DeviceTarget&) const { return CommandResult::kFail; }

CommandResult CameraDriver::UpdateFirmware(const DeviceTarget&, std::span<const uint8_t>, const UploadProgress&) const {
  return CommandResult::kFail;
}

SetAddressOutcome CameraDriver::SetAddress(const DeviceTarget&, const AddressSetting&) const { return {}; }

FreeCommandOutcome CameraDriver::SendCommand(const DeviceTarget& target, std::string_view) const {
  return {CommandResult::kNotAvailable, target.address + " : Not Available\r\n" + kCommandLogSeparator};
}

CommandResult CameraDriver::SetPassword(const DeviceTarget&, const PasswordSetting&) const {
  return CommandResult::kFail;
}
CommandResult CameraDriver::SetTime(const DeviceTarget&, const TimeSetting&) const { return CommandResult::kFail; }

std::string DeviceTarget::MacText() const { return FormatKnownMac(mac); }

void UseTarget(CHttpClient& client, const DeviceTarget& target) {
  client.SetCancelFlag(target.cancel);
  client.SetCredentials(target.credentials);
  client.SetAuthCache(target.auth_cache);
  client.SetCameraMac(target.MacText());
  client.SetKnownCameras(target.known_cameras);
  client.SetHttpsFirst(target.https_first);
}

TlsTrust TargetTls(const DeviceTarget& target) { return TlsTrust{target.known_cameras, target.MacText(), false}; }

CommandResult HttpCommandResult(const CHttpClient& client, bool ok) {
  if (client.Unauthorized()) return CommandResult::kUnauthorized;
  if (client.BasicRefused()) return CommandResult::kBasicRefused;
  if (client.LinkMacRefused()) return CommandResult::kMacMismatch;
  return ok ? CommandResult::kSuccess : CommandResult::kFail;
}

}  // namespace orv
