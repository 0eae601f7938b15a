#pragma once
// The ten columns of the camera list, and a record's cell texts as the list shows them.
// Shared by the app's list, the command-line tool and the exports.

#include <array>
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

// The list's order for column 0: the dotted address as an unsigned host-order number,
// 255.255.255.255 for a text that does not parse.
bool IpLess(const CameraRecord& a, const CameraRecord& b);

}  // namespace orv
