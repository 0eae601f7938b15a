#pragma once
// The ten columns of the camera list, and a record's cell texts as the list shows them.
// Shared by the app's list, the command-line tool and the exports.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/CameraRecord.h"

namespace orv {

inline constexpr int kColumnCount = 10;
inline constexpr std::array<std::string_view, kColumnCount> kColumnHeaders = {
    "IP",        "Name",         "Model",
    "IP Mode",   "Http Port",    "MAC Address",
    "Serial No", "Firmware Ver", "Firmware UpdateTime",
    "Cmd Result"};

// Columns 0..8 from the record ("-" for port 0); column 9 is `cmd_result`.
std::array<std::string, kColumnCount> CameraCellTexts(const CameraRecord& record, std::string_view cmd_result = {});

// The "Clock" column after the others: the camera's clock less the PC's as the list, the
// CLI and the exports show it: "in sync" within kClockInSyncSeconds, else "+45 s",
// "+3 min 12 s", "-1 h 05 min", "+2 d 03 h"; empty when the clock is not known.
inline constexpr std::string_view kClockHeader = "Clock";
std::string FormatClockOffset(bool known, int64_t offset_s);
inline std::string ClockText(const CameraRecord& record) {
  return FormatClockOffset(record.clock_known, record.clock_offset_s);
}

// The list's order for column 0: the dotted address as an unsigned host-order number,
// 255.255.255.255 for a text that does not parse.
bool IpLess(const CameraRecord& a, const CameraRecord& b);

}  // namespace orv
