#pragma once
// The CGI driver: factory reset and set-IP as GETs of /cgi-bin/httpapi/system.cgi, judged by
// an "OK" in the answer. It has no reboot, upload or free command.

#include "protocols/CameraDriver.h"

namespace orv {

class CgiDriver final : public CameraDriver {
 public:
  const char* Name() const override { return "cgi"; }
  CommandResult FactoryReset(const DeviceTarget& target) const override;
  SetAddressOutcome SetAddress(const DeviceTarget& target, const AddressSetting& setting) const override;
};

}  // namespace orv
