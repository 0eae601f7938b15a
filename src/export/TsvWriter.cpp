#include "export/TsvWriter.h"

#include "export/TextSafety.h"

namespace orv {
namespace {

void WriteLine(std::ostream& out, const std::vector<std::string>& cells, bool guard_formulas) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) out << '\t';
    out << TsvCell(cells[i], guard_formulas);
  }
  out << "\r\n";
}

}  // namespace

void WriteTsv(std::ostream& out, const std::vector<std::string>& headers,
              const std::vector<std::vector<std::string>>& rows, bool guard_formulas) {
  WriteLine(out, headers, guard_formulas);
  for (const auto& row : rows) WriteLine(out, row, guard_formulas);
  out << "\r\n";
}

}  // namespace orv
