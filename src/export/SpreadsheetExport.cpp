#include "export/SpreadsheetExport.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace orv {
namespace {

// One export: the bounds, the new workbook and the block of cells it receives.
struct ExcelExport {
  int column_count = 0;
  int row_count = 0;  // list rows + the header row
  std::string path;
  lxw_workbook* workbook = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_format* text_format = nullptr;
  // Row 0 the headers, then the list rows in their order.
  std::vector<const std::vector<std::string>*> cells;

  ExcelExport() = default;
  ExcelExport(const ExcelExport&) = delete;
  ExcelExport& operator=(const ExcelExport&) = delete;
  ~ExcelExport() {
    // Only reached with an open workbook when a step failed: drop the half-written file.
    if (workbook) {
      workbook_close(workbook);
      ::unlink(path.c_str());
    }
  }
};

// The workbook's XML must be well-formed UTF-8, or the whole workbook fails to open: a
// name sent by a broken camera has its ill-formed sequences replaced by U+FFFD.
std::string WellFormedUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    bool ok = len != 0 && i + len <= s.size();
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
    for (size_t k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    if (ok) {
      out.append(s, i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// A unique, empty file to write into; the workbook replaces it when it is closed.
bool MakeFreshFile(const std::string& folder, std::string& path) {
  std::string name = (folder.empty() ? UserTempFolder() : folder) + "/Orvandel-XXXXXX.xlsx";
  const int fd = ::mkstemps(name.data(), 5);
  if (fd < 0) return false;
  ::close(fd);
  path = name;
  return true;
}

bool OpenExcel(ExcelExport& e, const std::string& folder) {
  if (e.column_count < 1 || e.column_count > kSpreadsheetMaxColumns || e.row_count < 1 ||
      e.row_count > kSpreadsheetMaxRows)
    return false;
  if (!MakeFreshFile(folder, e.path)) return false;
  lxw_workbook_options options{};
  std::string tmpdir = folder.empty() ? UserTempFolder() : folder;
  options.tmpdir = tmpdir.data();
  e.workbook = workbook_new_opt(e.path.c_str(), &options);
  if (!e.workbook) {
    ::unlink(e.path.c_str());
    return false;
  }
  e.sheet = workbook_add_worksheet(e.workbook, nullptr);
  e.text_format = workbook_add_format(e.workbook);
  if (!e.sheet || !e.text_format) return false;
  format_set_num_format(e.text_format, "@");
  return true;
}

// The width a text takes in a sheet's column, in characters: a wide (CJK, Hangul)
// character counts two.
size_t TextWidth(const std::string& text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) == 0x80) continue;         // a continuation byte
    width += b >= 0xE1 && b <= 0xED ? 2 : 1;  // U+1000..U+DFFF: Hangul and CJK, mostly wide
  }
  return width;
}

bool WriteSheet(ExcelExport& e) {
  // Each column as wide as its longest text, within bounds.
  for (int c = 0; c < e.column_count; ++c) {
    size_t widest = 0;
    for (int r = 0; r < e.row_count; ++r) {
      const std::vector<std::string>& row = *e.cells[size_t(r)];
      if (size_t(c) < row.size()) widest = std::max(widest, TextWidth(row[size_t(c)]));
    }
    const double width = double(std::clamp<size_t>(widest + 2, 6, 60));
    if (worksheet_set_column(e.sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr) != LXW_NO_ERROR) return false;
  }
  for (int r = 0; r < e.row_count; ++r) {
    const std::vector<std::string>& row = *e.cells[size_t(r)];
    for (int c = 0; c < e.column_count; ++c) {
      // Every cell of the block carries the text format, an empty one too.
      const std::string text = size_t(c) < row.size() ? WellFormedUtf8(row[size_t(c)]) : std::string();
      if (worksheet_write_string(e.sheet, lxw_row_t(r), lxw_col_t(c), text.c_str(), e.text_format) != LXW_NO_ERROR)
        return false;
    }
  }
  const lxw_error closed = workbook_close(e.workbook);
  e.workbook = nullptr;
  if (closed != LXW_NO_ERROR) {
    ::unlink(e.path.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string SpreadsheetColumnName(int column) {
  if (column < 1 || column > 16384) return {};
  std::string name;
  for (int n = column; n > 0; n = (n - 1) / 26) name.insert(name.begin(), char('A' + (n - 1) % 26));
  return name;
}

std::string SpreadsheetRangeText(int column_count, int row_count) {
  return "A1:" + SpreadsheetColumnName(column_count) + std::to_string(row_count);
}

std::string UserTempFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? std::string(dir) : std::string("/tmp");
}

std::optional<std::string> WriteSpreadsheetExport(const std::vector<std::string>& headers,
                                                  const std::vector<std::vector<std::string>>& rows,
                                                  const std::string& folder) {
  if (headers.empty()) return std::nullopt;
  // Counts beyond int are simply out of bounds.
  if (headers.size() > size_t(kSpreadsheetMaxColumns) || rows.size() >= size_t(kSpreadsheetMaxRows))
    return std::nullopt;

  ExcelExport e;
  e.column_count = int(headers.size());
  e.row_count = int(rows.size()) + 1;
  if (!OpenExcel(e, folder)) return std::nullopt;
  e.cells.reserve(size_t(e.row_count));
  e.cells.push_back(&headers);
  for (const auto& row : rows) e.cells.push_back(&row);
  if (!WriteSheet(e)) return std::nullopt;
  return e.path;
}

}  // namespace orv
