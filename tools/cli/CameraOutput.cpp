#include "CameraOutput.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "base/Ipv4.h"
#include "export/CameraColumns.h"
#include "export/CameraInventory.h"
#include "export/TextExportFile.h"
#include "export/TextSafety.h"

namespace orv::cli {

std::string JsonEscape(const std::string& text) { return JsonStringContent(text); }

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

namespace {

// The longest start of `s` that takes at most `columns - 1` columns, and "…"; `s` itself
// when it fits in `columns`.
std::string Shorten(const std::string& s, size_t columns) {
  if (Width(s) <= columns || columns == 0) return s;
  std::string kept;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    const std::string character = s.substr(i, len);
    if (Width(kept) + Width(character) > columns - 1) break;
    kept += character;
    i += len;
  }
  return kept + "\u2026";
}

std::vector<size_t> ColumnWidths(const std::vector<std::vector<std::string>>& lines) {
  std::vector<size_t> widths(lines.empty() ? 0 : lines[0].size(), 0);
  for (const auto& line : lines)
    for (size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], Width(line[c]));
  return widths;
}

size_t TableWidth(const std::vector<size_t>& widths) {
  size_t total = 0;
  for (const size_t w : widths) total += w + 2;
  return widths.empty() ? 0 : total - 2;
}

// How a table wider than the terminal is made to fit, step by step until it does: columns
// left out, and two shortened first (to a least width, ending in "…"). discover's help and
// the man page state the same order.
struct FitStep {
  std::string_view header;
  size_t shortest;  // 0: the column is left out
};
constexpr FitStep kFitSteps[] = {
    {"Clock", 0},   {"Cmd Result", 0},   {"Firmware UpdateTime", 0}, {"Found By", 0}, {"Http Port", 0},
    {"IP Mode", 0}, {"Firmware Ver", 0}, {"Serial No", 0},           {"Model", 12},   {"Model", 0},
    {"Name", 8},
};

// Leaves out and shortens columns of `lines` (the header first) until the table fits in
// `columns`, or only IP, Name (shortened) and MAC Address are left.
void FitTable(std::vector<std::vector<std::string>>& lines, size_t columns) {
  if (lines.empty()) return;
  for (const FitStep& step : kFitSteps) {
    const std::vector<size_t> widths = ColumnWidths(lines);
    const size_t width = TableWidth(widths);
    if (width <= columns) return;
    const auto at = std::find(lines[0].begin(), lines[0].end(), step.header);
    if (at == lines[0].end()) continue;
    const auto c = static_cast<size_t>(at - lines[0].begin());
    if (step.shortest == 0) {
      for (auto& line : lines) line.erase(line.begin() + static_cast<std::ptrdiff_t>(c));
      continue;
    }
    const size_t room = std::max(step.shortest, widths[c] - std::min(widths[c], width - columns));
    for (auto& line : lines) line[c] = Shorten(line[c], room);
  }
}

void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& lines) {
  const std::vector<size_t> widths = ColumnWidths(lines);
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
                  const std::vector<std::string>& results, size_t table_columns) {
  if (format == OutputFormat::kJson) {
    WriteCameraListJson(out, cameras);  // the windows' "Save list…" writes the same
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
    // checks nothing), then the camera's clock; a cell that a spreadsheet would run as a
    // formula is written as text.
    headers.emplace_back("Check");
    headers.emplace_back(kClockHeader);
    for (size_t i = 0; i < cameras.size(); ++i) {
      rows[i].emplace_back();
      rows[i].push_back(ClockText(*cameras[i]));
    }
    WriteTextExport(out, headers, rows);
    return;
  }
  // The table ends with the camera's clock, as the list does.
  headers.emplace_back(kClockHeader);
  for (size_t i = 0; i < cameras.size(); ++i) rows[i].push_back(ClockText(*cameras[i]));
  // The table is for a person at a terminal: no camera text may act on it.
  for (auto& row : rows)
    for (std::string& cell : row) cell = EscapeForTerminal(cell);
  rows.insert(rows.begin(), headers);
  if (table_columns > 0) FitTable(rows, table_columns);
  PrintTable(out, rows);
}

}  // namespace orv::cli
