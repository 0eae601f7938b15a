#include "ops/ProtocolRegistry.h"

#include "protocols/cgi/CgiDriver.h"
#include "protocols/http/HttpCommandDriver.h"
#include "protocols/onvif/OnvifDriver.h"
#include "protocols/psia/PsiaDriver.h"
#include "protocols/vendor/VendorDriver.h"

namespace orv {
namespace {

const PsiaDriver kPsia;
const CgiDriver kCgi;
const VendorDriver kVendor;
const OnvifDriver kOnvif;
const HttpCommandDriver kHttp;

// Columns in the order of CommandKind's values.
const ProtocolLine kLines[] = {
    //                   firmware  reboot   reset    set-IP    free command  password  clock
    {Origin::kBroadcast, {{&kPsia, &kPsia, &kCgi, &kVendor, &kHttp, &kPsia, &kPsia}}},
    {Origin::kUnicast, {{&kPsia, &kPsia, &kCgi, &kCgi, &kHttp, &kPsia, &kPsia}}},
    {Origin::kOnvif, {{&kOnvif, &kOnvif, &kOnvif, &kOnvif, &kHttp, &kOnvif, &kOnvif}}},
};

static_assert(static_cast<size_t>(CommandKind::FirmwareUpdate) == 0 && static_cast<size_t>(CommandKind::Reboot) == 1 &&
                  static_cast<size_t>(CommandKind::FactoryReset) == 2 && static_cast<size_t>(CommandKind::SetIp) == 3 &&
                  static_cast<size_t>(CommandKind::HttpCommand) == 4 &&
                  static_cast<size_t>(CommandKind::SetPassword) == 5 && static_cast<size_t>(CommandKind::SetTime) == 6,
              "the table's columns follow CommandKind");

}  // namespace

std::span<const ProtocolLine> ProtocolTable() { return kLines; }

const CameraDriver& DriverFor(Origin origin, CommandKind kind) {
  const ProtocolLine* line = &kLines[0];  // Origin::kBroadcast
  for (const ProtocolLine& l : kLines)
    if (l.origin == origin) line = &l;
  return *line->drivers[static_cast<size_t>(kind)];
}

}  // namespace orv
