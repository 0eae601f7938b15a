#include "protocols/vendor/VendorDriver.h"

#include "protocols/vendor/Datagrams.h"

namespace orv {

SetAddressOutcome VendorDriver::SetAddress(const DeviceTarget& target, const AddressSetting& setting) const {
  if (!SetIpByDatagram(target.local_address.c_str(), target.mac, setting.addressing, setting.address, setting.mask,
                       setting.gateway, target.cancel))
    return {};
  return {CommandResult::kSuccess, true};
}

}  // namespace orv
