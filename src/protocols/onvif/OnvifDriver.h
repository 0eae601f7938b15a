#pragma once
// The ONVIF driver: every device command through the camera's device service (SOAP over
// HTTP, see OnvifDevice.h); the results read as those of the other protocols (kSuccess or
// kFail). ONVIF has no APIPA setting: such a set-IP fails without a request. It has no
// free command.

#include "protocols/CameraDriver.h"

namespace orv {

class OnvifDriver final : public CameraDriver {
 public:
  const char* Name() const override { return "onvif"; }
  CommandResult Reboot(const DeviceTarget& target) const override;
  CommandResult FactoryReset(const DeviceTarget& target) const override;
  CommandResult UpdateFirmware(const DeviceTarget& target, std::span<const uint8_t> image,
                               const UploadProgress& progress) const override;
  // An accepted change moves the camera's record (and its device service) to the new
  // settings.
  SetAddressOutcome SetAddress(const DeviceTarget& target, const AddressSetting& setting) const override;
  // GetUsers, then SetUser with the account's own level.
  CommandResult SetPassword(const DeviceTarget& target, const PasswordSetting& setting) const override;
  CommandResult SetTime(const DeviceTarget& target, const TimeSetting& setting) const override;
};

}  // namespace orv
