#include "ui/ExcelExport.h"

#include <QUrl>

#include "export/SpreadsheetExport.h"
#include "ui/CCameraListCtrl.h"
#include "ui/DesktopServices.h"
#include "ui/ListTexts.h"
#include "ui/MessageBox.h"

namespace orv {

void ExportExcel(CCameraListCtrl* list) {
  if (!list) return;
  ExcelExport excel;
  if (!ReadListTexts(*list, &excel.headers, &excel.rows)) return;
  excel.column_count = static_cast<int>(excel.headers.size());
  excel.row_count = static_cast<int>(excel.rows.size()) + 1;
  if (!OpenExcel(excel)) return;
  WriteSheet(excel);
}

bool OpenExcel(ExcelExport& excel) {
  if (excel.column_count < 1 || excel.column_count > kSpreadsheetMaxColumns || excel.row_count < 1 ||
      excel.row_count > kSpreadsheetMaxRows)
    return false;
  if (DesktopServices::DefaultApplication(QString::fromUtf8(kSpreadsheetMimeType)).isEmpty()) {
    MessageBox::Show(nullptr, QStringLiteral("Excel is not installed."), QStringLiteral("Export excel"));
    return false;
  }
  return true;
}

bool WriteSheet(ExcelExport& excel) {
  // A fresh file every time: each export is a workbook of its own.
  const std::optional<std::string> path = WriteSpreadsheetExport(excel.headers, excel.rows);
  if (!path) {
    MessageBox::Show(nullptr, QStringLiteral("The workbook could not be written to the temporary folder."),
                     QStringLiteral("Export excel"), MessageBox::kOk, MessageBox::kError);
    return false;
  }
  excel.path = *path;
  DesktopServices::OpenUrl(QUrl::fromLocalFile(QString::fromStdString(excel.path)));
  return true;
}

}  // namespace orv
