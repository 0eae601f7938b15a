// Fuzz target: everything an ONVIF device or a WS-Discovery peer can send us, through every
// parser that reads it. Built as a libFuzzer target, or with ReplayMain.cpp as a program
// that replays a corpus (and bounded mutations of it) under ctest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocols/onvif/OnvifXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  using namespace orv::onvif;
  (void)WithinAttributeBudget(xml);
  size_t dropped = 0;
  if (auto matches = ParseProbeMatches(xml, "uuid:fuzz", &dropped)) {
    if (matches->size() > kMaxProbeMatchesPerMessage) __builtin_trap();
    for (const ProbeMatch& m : *matches) {
      (void)PercentDecode(m.name);
      for (const std::string& x : m.xaddrs)
        if (auto address = ParseDeviceAddress(x))
          // What is connected to is a dotted IPv4 address and a port, nothing else.
          if (address->host.find_first_not_of("0123456789.") != std::string::npos || address->port < 1 ||
              address->port > 65535 || address->target.empty() || address->target[0] != '/')
            __builtin_trap();
    }
  }
  SoapFault fault;
  DeviceInformation info;
  (void)ParseDeviceInformation(xml, info, &fault);
  NetworkInterface nic;
  (void)ParseNetworkInterfaces(xml, nic, &fault);
  std::string text;
  (void)ParseSimpleResponse(xml, "SystemRebootResponse", &text, &fault);
  (void)ParseFirmwareUpgrade(xml, text, &fault);
  return 0;
}
