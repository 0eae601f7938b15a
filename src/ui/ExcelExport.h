#pragma once
// Command 32789: the camera list, as it shows, into a new workbook file in the user's
// temporary folder, every cell text-formatted, then opened with the desktop's spreadsheet
// application. "Excel is not installed." when no application opens workbooks; the user is
// then offered a save dialog to keep the workbook where they choose.
// UI thread only.

#include <string>
#include <vector>

namespace orv {

class CCameraListCtrl;

// One export: the block to write and, once written, the workbook's path.
struct ExcelExport {
  int column_count = 0;
  int row_count = 0;  // list rows + the header row
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  std::string path;
  bool no_application = false;  // OpenExcel found no application for workbooks
};

inline constexpr char kSpreadsheetMimeType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

void ExportExcel(CCameraListCtrl* list);
// Checks the bounds and that a spreadsheet application is there (else the box).
bool OpenExcel(ExcelExport& excel);
// Writes the workbook and opens it. False (with a box) when it cannot be written.
bool WriteSheet(ExcelExport& excel);
// Asks where to save the workbook, writes it there ("Saved path : ..."); false when
// cancelled or it cannot be written (with a box giving the reason).
bool SaveSheetAs(ExcelExport& excel);

}  // namespace orv
