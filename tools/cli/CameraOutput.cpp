#include "CameraOutput.h"

#include <algorithm>
#include <cstdio>

#include "discovery/Ipv4.h"
#include "export/CameraColumns.h"
#include "export/TsvWriter.h"

namespace orv::cli {

std::string JsonEscape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

namespace {

void PrintJson(std::ostream& out, const std::vector<CameraRecordPtr>& cameras) {
  out << "[";
  for (size_t i = 0; i < cameras.size(); ++i) {
    const CameraRecord& r = *cameras[i];
    auto str = [&](const char* key, const std::string& value, bool last = false) {
      out << "\"" << key << "\": \"" << JsonEscape(value) << "\"" << (last ? "" : ", ");
    };
    out << (i ? ",\n " : "\n ") << "{";
    out << "\"origin\": " << r.origin << ", ";
    str("local_address", r.local_address);
    str("name", r.name);
    str("model", r.model);
    str("ip_mode", r.ip_mode);
    str("ip_address", r.ip_address);
    out << "\"http_port\": " << r.http_port << ", ";
    str("mac_text", r.mac_text);
    str("serial_number", r.serial_number);
    str("firmware_version", r.firmware_version);
    str("firmware_date", r.firmware_date);
    str("subnet_mask", FormatDottedNet(r.subnet_mask));
    str("gateway", FormatDottedNet(r.gateway));
    str("mac", FormatMac(r.mac), true);
    out << "}";
  }
  out << (cameras.empty() ? "]\n" : "\n]\n");
}

// Display width of a UTF-8 text, counting each character as one column.
size_t Width(const std::string& s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& lines) {
  std::vector<size_t> widths(kColumnCount, 0);
  for (const auto& line : lines)
    for (size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], Width(line[c]));
  for (const auto& line : lines) {
    std::string text;
    for (size_t c = 0; c < line.size(); ++c) {
      text += line[c];
      if (c + 1 < line.size()) text += std::string(widths[c] - Width(line[c]) + 2, ' ');
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << text << "\n";
  }
}

}  // namespace

void PrintCameras(std::ostream& out, OutputFormat format, const std::vector<CameraRecordPtr>& cameras,
                  const std::vector<std::string>& results) {
  if (format == OutputFormat::kJson) {
    PrintJson(out, cameras);
    return;
  }
  std::vector<std::string> headers(kColumnHeaders.begin(), kColumnHeaders.end());
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 0; i < cameras.size(); ++i) {
    auto cells = CameraCellTexts(*cameras[i], i < results.size() ? results[i] : std::string());
    rows.emplace_back(cells.begin(), cells.end());
  }
  if (format == OutputFormat::kTsv) {
    WriteTsv(out, headers, rows);
    return;
  }
  rows.insert(rows.begin(), headers);
  PrintTable(out, rows);
}

}  // namespace orv::cli
