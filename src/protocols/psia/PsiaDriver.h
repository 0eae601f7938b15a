#pragma once
// The PSIA driver: reboot and firmware upload as PUTs of /PSIA/System/..., a new password as
// a PUT of /PSIA/Security/AAA/users/ID (the id found by a GET of the list), and the clock as
// PUTs of /PSIA/System/time (and its ntpServers), judged by the status document's
// <statusCode>. It has no reset, set-IP or free command.

#include "protocols/CameraDriver.h"

namespace orv {

class PsiaDriver final : public CameraDriver {
 public:
  const char* Name() const override { return "psia"; }
  CommandResult Reboot(const DeviceTarget& target) const override;
  CommandResult UpdateFirmware(const DeviceTarget& target, std::span<const uint8_t> image,
                               const UploadProgress& progress) const override;
  CommandResult SetPassword(const DeviceTarget& target, const PasswordSetting& setting) const override;
  // From the PC: timeMode manual with the PC's UTC time. NTP: the servers, then timeMode NTP.
  CommandResult SetTime(const DeviceTarget& target, const TimeSetting& setting) const override;
};

}  // namespace orv
