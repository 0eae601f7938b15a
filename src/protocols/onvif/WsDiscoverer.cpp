#include "protocols/onvif/WsDiscoverer.h"

#include <arpa/inet.h>

#include "discovery/DiscoveryProtocols.h"
#include "protocols/onvif/OnvifDevice.h"
#include "protocols/onvif/OnvifXml.h"
#include "protocols/onvif/Soap.h"

namespace orv {
namespace {

constexpr uint16_t kWsDiscoveryPort = 3702;
constexpr uint32_t kWsDiscoveryGroup = 0xEFFFFFFA;  // 239.255.255.250, host order

}  // namespace

uint32_t WsDiscoverer::Protocol() const { return kProtocolOnvif; }

uint32_t WsDiscoverer::Group() const { return htonl(kWsDiscoveryGroup); }

uint16_t WsDiscoverer::Port() const { return kWsDiscoveryPort; }

std::string WsDiscoverer::NewMessageId() const { return onvif::NewMessageId(); }

std::string WsDiscoverer::BuildProbe(std::string_view message_id) const { return onvif::BuildProbe(message_id); }

size_t WsDiscoverer::MaxMatchesPerMessage() const { return onvif::kMaxProbeMatchesPerMessage; }

std::optional<std::vector<ProbedDevice>> WsDiscoverer::ParseAnswer(std::string_view text, std::string_view message_id,
                                                                   size_t* dropped) const {
  const auto matches = onvif::ParseProbeMatches(text, message_id, dropped);
  if (!matches) return std::nullopt;
  std::vector<ProbedDevice> devices;
  devices.reserve(matches->size());
  for (const onvif::ProbeMatch& match : *matches) {
    ProbedDevice& device = devices.emplace_back();
    device.endpoint = match.endpoint;
    // An address without a host to ask is of no use.
    for (const std::string& x : match.xaddrs) {
      std::string h;
      int p = 0;
      if (!onvif::SplitDeviceUrl(x, h, p)) continue;
      device.services.push_back({x, h, p});
    }
    device.name = match.name;
    device.hardware = match.hardware;
    device.location = match.location;
  }
  return devices;
}

bool WsDiscoverer::QueryDevice(CameraRecord& record, const std::atomic<bool>* cancel) {
  return onvif::QueryDevice(
             record, cancel, [this](const CameraRecord& known_as) { return credentials_.For(known_as); }, &auth_,
             known_) == onvif::CallResult::kOk;
}

}  // namespace orv
