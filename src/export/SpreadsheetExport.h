#pragma once
// The spreadsheet export: the list's headers and rows copied into a new workbook file, every
// cell a text cell (number format "@") so that addresses, versions, serial numbers and dates
// are never turned into numbers or dates. The windows open the file afterwards.

#include <optional>
#include <string>
#include <vector>

namespace orv {

// Column count 1..256 and row count (headers included) 1..65536: the sheet size that the
// export has always been limited to.
inline constexpr int kSpreadsheetMaxColumns = 256;
inline constexpr int kSpreadsheetMaxRows = 65536;

// 1 -> "A", 26 -> "Z", 27 -> "AA", 256 -> "IV"; empty outside 1..16384.
std::string SpreadsheetColumnName(int column);
// "A1:%s%d" with the name of the last column and the row count, e.g. "A1:J5".
std::string SpreadsheetRangeText(int column_count, int row_count);

// Writes a new workbook to a fresh file in `folder` (the user's temporary folder when empty)
// and returns its path. The block is as wide as the headers: a short row is padded with
// empty cells, cells beyond the last header are left out. Nothing is written, and nothing
// is returned, when there are no headers, the block is out of bounds or a write fails.
std::optional<std::string> WriteSpreadsheetExport(const std::vector<std::string>& headers,
                                                  const std::vector<std::vector<std::string>>& rows,
                                                  const std::string& folder = {});

// $TMPDIR when set, else /tmp.
std::string UserTempFolder();

}  // namespace orv
