#pragma once
// Tab-separated text of a table: the header line, one line per row, then one empty line.
// Every line ends with CR LF; cells are written as UTF-8, nothing quoted, but a control
// character in a cell (a TAB, CR or LF that would split the row) is written as a space, so
// a row is always one line of its cells. With `guard_formulas` (a file for spreadsheets),
// a cell that would be read as a formula is written as text (see TsvCell).

#include <ostream>
#include <string>
#include <vector>

namespace orv {

void WriteTsv(std::ostream& out, const std::vector<std::string>& headers,
              const std::vector<std::vector<std::string>>& rows, bool guard_formulas = false);

}  // namespace orv
