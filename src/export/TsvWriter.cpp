#include "export/TsvWriter.h"

namespace orv {
namespace {

void WriteLine(std::ostream& out, const std::vector<std::string>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) out << '\t';
    out << cells[i];
  }
  out << "\r\n";
}

}  // namespace

void WriteTsv(std::ostream& out, const std::vector<std::string>& headers,
              const std::vector<std::vector<std::string>>& rows) {
  WriteLine(out, headers);
  for (const auto& row : rows) WriteLine(out, row);
  out << "\r\n";
}

}  // namespace orv
