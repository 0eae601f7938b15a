// Fuzz target: everything an ONVIF device or a WS-Discovery peer can send us, through every
// parser that reads it. Built as a libFuzzer target, or with ReplayMain.cpp as a program
// that replays a corpus (and bounded mutations of it) under ctest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "onvif/OnvifXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  using namespace orv::onvif;
  if (auto matches = ParseProbeMatches(xml, "uuid:fuzz"))
    for (const ProbeMatch& m : *matches) (void)PercentDecode(m.name);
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
