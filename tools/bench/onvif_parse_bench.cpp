// CPU per hostile ONVIF answer: each kind of answer a device may send, parsed as the
// discovery and the commands parse it, with the process's CPU time per parse. No network.
//
//   orvandel-bench-onvif-parse [BYTES]   (BYTES of attributes in the floods; 1000000 by default)
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "protocols/onvif/OnvifXml.h"

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string Attributes(size_t bytes, const char* prefix) {
  std::string out;
  for (size_t k = 0; out.size() < bytes; ++k) out += std::string(" ") + prefix + std::to_string(k) + "=\"v\"";
  return out;
}

std::string DeviceInformation(const std::string& attributes, const std::string& namespaces) {
  return "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"" +
         namespaces + "><e:Body><tds:GetDeviceInformationResponse" + attributes +
         "><tds:Manufacturer>M</tds:Manufacturer><tds:Model>X</tds:Model><tds:FirmwareVersion>1</tds:FirmwareVersion>"
         "<tds:SerialNumber>S</tds:SerialNumber><tds:HardwareId>H</tds:HardwareId>"
         "</tds:GetDeviceInformationResponse></e:Body></e:Envelope>";
}

}  // namespace

int main(int argc, char** argv) {
  const size_t bytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  struct Case {
    const char* name;
    std::string xml;
  };
  std::string ns_flood;
  for (size_t k = 0; ns_flood.size() < bytes; ++k)
    ns_flood += " xmlns:n" + std::to_string(k) + "=\"urn:x" + std::to_string(k) + "\"";
  const std::vector<Case> cases = {
      {"ordinary answer", DeviceInformation("", "")},
      {"attribute flood", DeviceInformation(Attributes(bytes, "a"), "")},
      {"attribute flood 60 KB", DeviceInformation(Attributes(60000, "a"), "")},
      {"namespace flood", DeviceInformation("", ns_flood)},
      {"most attributes taken",
       [] {
         // As many attributes as the budget lets through: full elements up to the total.
         using orv::onvif::kMaxAttributes, orv::onvif::kMaxAttributesPerElement;
         std::string elements;
         for (size_t e = 0; e + 1 < kMaxAttributes / kMaxAttributesPerElement; ++e) {
           elements += "<tds:X";
           for (size_t k = 0; k < kMaxAttributesPerElement; ++k) elements += " a" + std::to_string(k) + "=\"v\"";
           elements += "/>";
         }
         std::string xml = DeviceInformation("", "");
         xml.insert(xml.find("<tds:Manufacturer>"), elements);
         return xml;
       }()},
  };
  std::printf("%-24s %10s %8s %12s\n", "answer", "bytes", "result", "cpu_us");
  for (const Case& c : cases) {
    const int rounds = c.xml.size() < 100000 ? 200 : 1;
    orv::onvif::DeviceInformation info;
    orv::onvif::SoapResult result{};
    const double start = CpuSeconds();
    for (int r = 0; r < rounds; ++r) result = orv::onvif::ParseDeviceInformation(c.xml, info, nullptr);
    const double per = (CpuSeconds() - start) / rounds;
    std::printf("%-24s %10zu %8s %12.1f\n", c.name, c.xml.size(),
                result == orv::onvif::SoapResult::kOk ? "ok" : "refused", per * 1e6);
  }
  return 0;
}
