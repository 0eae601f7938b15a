#pragma once
// Tab-separated text of a table: the header line, one line per row, then one empty line.
// Every line ends with CR LF; cells are written as they are (UTF-8), nothing quoted.

#include <ostream>
#include <string>
#include <vector>

namespace orv {

void WriteTsv(std::ostream& out, const std::vector<std::string>& headers,
              const std::vector<std::vector<std::string>>& rows);

}  // namespace orv
