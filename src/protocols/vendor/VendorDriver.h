#pragma once
// The vendor datagram driver: set-IP as the UDP 4079 exchange, sent from the adapter the
// camera was found on to its MAC. It has no other command.

#include "protocols/CameraDriver.h"

namespace orv {

class VendorDriver final : public CameraDriver {
 public:
  const char* Name() const override { return "vendor"; }
  bool UsesCameraAddress() const override { return false; }
  // An acknowledged request moves the camera's record to the new settings.
  SetAddressOutcome SetAddress(const DeviceTarget& target, const AddressSetting& setting) const override;
};

}  // namespace orv
