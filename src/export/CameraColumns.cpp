#include "export/CameraColumns.h"

#include "base/Ipv4.h"

namespace orv {

std::array<std::string, kColumnCount> CameraCellTexts(const CameraRecord& r, std::string_view cmd_result) {
  return {r.ip_address,
          r.name,
          r.model,
          r.ip_mode,
          r.http_port == 0 ? std::string("-") : std::to_string(r.http_port),
          r.mac_text,
          r.serial_number,
          r.firmware_version,
          r.firmware_date,
          std::string(cmd_result)};
}

bool IpLess(const CameraRecord& a, const CameraRecord& b) {
  return ParseDottedHost(a.ip_address) < ParseDottedHost(b.ip_address);
}

}  // namespace orv
