#include "protocols/onvif/OnvifDriver.h"

#include "protocols/onvif/OnvifDevice.h"

namespace orv {
namespace {

CommandResult Judged(bool ok) { return ok ? CommandResult::kSuccess : CommandResult::kFail; }

}  // namespace

CommandResult OnvifDriver::Reboot(const DeviceTarget& target) const { return Judged(onvif::SystemReboot(target)); }

CommandResult OnvifDriver::FactoryReset(const DeviceTarget& target) const {
  return Judged(onvif::FactoryDefaultHard(target));
}

CommandResult OnvifDriver::UpdateFirmware(const DeviceTarget& target, std::span<const uint8_t> image,
                                          const UploadProgress&) const {
  return Judged(onvif::UpgradeFirmware(target, image.data(), image.size(), kFirmwareReceiveLimitMs));
}

SetAddressOutcome OnvifDriver::SetAddress(const DeviceTarget& target, const AddressSetting& setting) const {
  if (setting.addressing == Addressing::Apipa) return {};
  const bool ok =
      onvif::SetAddress(target, setting.addressing == Addressing::Dhcp, setting.address, setting.mask, setting.gateway);
  return {Judged(ok), ok};
}

CommandResult OnvifDriver::SetPassword(const DeviceTarget& target, const PasswordSetting& setting) const {
  return onvif::SetUserPassword(target, setting.user, setting.password, setting.plain_http);
}

CommandResult OnvifDriver::SetTime(const DeviceTarget& target, const TimeSetting& setting) const {
  return Judged(onvif::SetTime(target, setting));
}

}  // namespace orv
