#include "CameraOutput.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "base/Ipv4.h"
#include "export/CameraColumns.h"
#include "export/TextExportFile.h"
#include "export/TextSafety.h"

namespace orv::cli {

std::string JsonEscape(const std::string& text) { return JsonStringContent(text); }

const char* AddressCheckText(AddressTrust trust) {
  switch (trust) {
    case AddressTrust::kUnconfirmed:
      return "other sender";
    case AddressTrust::kNever:
      return "never";
    case AddressTrust::kConfirmed:
      break;
  }
  return "ok";
}

namespace {

void PrintJson(std::ostream& out, const std::vector<CameraRecord*>& cameras) {
  out << "[";
  for (size_t i = 0; i < cameras.size(); ++i) {
    const CameraRecord& r = *cameras[i];
    auto str = [&](const char* key, const std::string& value, bool last = false) {
      out << "\"" << key << "\": \"" << JsonEscape(value) << "\"" << (last ? "" : ", ");
    };
    out << (i ? ",\n " : "\n ") << "{";
    out << "\"origin\": " << static_cast<int>(r.origin) << ", ";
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
    // Why the firmware reads "Not Available", when it was asked for and not read.
    if (!r.firmware_reason.empty()) str("reason", r.firmware_reason);
    str("subnet_mask", FormatDottedNet(r.subnet_mask));
    str("gateway", FormatDottedNet(r.gateway));
    str("mac", FormatMac(r.mac));
    if (r.location[0]) str("location", r.location);
    // Whether the reply came from the address it names (see CameraRecord.h).
    str("reply_source", r.reply_source);
    str("address_check", AddressCheckText(r.address_trust));
    out << "\"found_by\": [";
    const auto found_by = FoundByNames(r.found_by);
    for (size_t k = 0; k < found_by.size(); ++k) out << (k ? ", " : "") << "\"" << found_by[k] << "\"";
    out << "]}";
  }
  out << (cameras.empty() ? "]\n" : "\n]\n");
}

// Terminal columns of a UTF-8 text: East Asian wide characters (Hangul, CJK, full-width
// forms) take two, every other character one.
size_t Width(const std::string& s) {
  size_t width = 0;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    uint32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
    width += wide ? 2 : 1;
    i += len;
  }
  return width;
}

void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& lines) {
  std::vector<size_t> widths(lines.empty() ? 0 : lines[0].size(), 0);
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

void PrintCameras(std::ostream& out, OutputFormat format, const std::vector<CameraRecord*>& cameras,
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
  // Both end with how each camera was found, after the list's ten columns (which keep
  // their order: other programs read them).
  headers.emplace_back("Found By");
  for (size_t i = 0; i < cameras.size(); ++i) {
    std::string names;
    const char* comma = format == OutputFormat::kTsv ? ", " : ",";  // the TSV words it as the list does
    for (const std::string& name : FoundByNames(cameras[i]->found_by)) names += (names.empty() ? "" : comma) + name;
    rows[i].push_back(names);
  }
  if (format == OutputFormat::kTsv) {
    // The app's text export, byte for byte, its "Check" column included (empty: a discovery
    // checks nothing); a cell that a spreadsheet would run as a formula is written as text.
    headers.emplace_back("Check");
    for (auto& row : rows) row.emplace_back();
    WriteTextExport(out, headers, rows);
    return;
  }
  // The table is for a person at a terminal: no camera text may act on it.
  for (auto& row : rows)
    for (std::string& cell : row) cell = EscapeForTerminal(cell);
  rows.insert(rows.begin(), headers);
  PrintTable(out, rows);
}

}  // namespace orv::cli
