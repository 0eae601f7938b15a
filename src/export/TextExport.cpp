#include "export/TextExport.h"

#include <fstream>

#include "export/TsvWriter.h"

namespace orv {

bool WriteTextExportFile(const std::string& path, const std::vector<std::string>& headers,
                         const std::vector<std::vector<std::string>>& rows) {
  // Binary: the line ends are written as CR LF by the writer itself.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  // A file for people and spreadsheets: a camera's name must not run as a formula there.
  WriteTsv(out, headers, rows, true);
  out.close();
  return !out.fail();
}

}  // namespace orv
