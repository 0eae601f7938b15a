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

std::string FormatClockOffset(bool known, int64_t offset_s) {
  if (!known) return {};
  if (offset_s >= -kClockInSyncSeconds && offset_s <= kClockInSyncSeconds) return "in sync";
  const char sign = offset_s < 0 ? '-' : '+';
  // The magnitude without overflow at the most negative value.
  const uint64_t s = offset_s < 0 ? 0 - static_cast<uint64_t>(offset_s) : static_cast<uint64_t>(offset_s);
  auto two = [](uint64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  std::string text(1, sign);
  if (s < 60) return text + std::to_string(s) + " s";
  if (s < 3600) return text + std::to_string(s / 60) + " min " + two(s % 60) + " s";
  if (s < 86400) return text + std::to_string(s / 3600) + " h " + two(s / 60 % 60) + " min";
  return text + std::to_string(s / 86400) + " d " + two(s / 3600 % 24) + " h";
}

bool IpLess(const CameraRecord& a, const CameraRecord& b) {
  return ParseDottedHost(a.ip_address) < ParseDottedHost(b.ip_address);
}

}  // namespace orv
