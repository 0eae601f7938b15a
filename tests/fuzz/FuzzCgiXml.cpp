// The CGI key look-up and the XML element extraction of the device answers, the records
// they fill and the commands' success rules.
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "ops/DeviceCommands.h"
#include "ops/DeviceQueries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  orv::CameraRecord record;
  orv::ForEachCgiLine(body, [&](std::string_view line) {
    FUZZ_CHECK(!line.empty() && line.find_first_of("\r\n") == std::string_view::npos);
    std::string_view value;
    for (const char* key : {"deviceName=", "model=", "serialNumber=", "macAddress=", "firmwareVersion="})
      if (orv::CgiKeyValue(line, key, value)) {
        FUZZ_CHECK(value.size() + std::string_view(key).size() == line.size());
        orv::CopyText(record.name, value);
        FUZZ_CHECK(record.name.size() <= orv::kMaxCameraText && record.name.find('\0') == std::string::npos);
      }
  });
  bool found = false;
  const std::string version = orv::XmlElementText(body, "<firmwareVersion>", "</firmwareVersion>", &found);
  FUZZ_CHECK(version.size() <= size);
  FUZZ_CHECK(found || version.empty());
  orv::CopyText(record.firmware_version, version);
  const bool psia = orv::PsiaStatusOk(true, body);
  FUZZ_CHECK(!psia || body.find("<statusCode>1</statusCode>") != std::string_view::npos);
  FUZZ_CHECK(!orv::PsiaStatusOk(false, body) && !orv::CgiAnswerOk(false, body));
  // The free command's path: no space or control character reaches the request line.
  orv::CopyText(record.ip_address, "10.0.0.5");
  if (!orv::HasControlCharacter(body)) {
    const std::string url = orv::HttpCommandUrl(record, body);
    FUZZ_CHECK(url.find(' ') == std::string::npos);
  }
  return 0;
}
