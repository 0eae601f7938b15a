#include "ui/ExcelExport.h"

#include <QCoreApplication>
#include <QFile>

#include "export/SpreadsheetExport.h"
#include "ui/CCameraListCtrl.h"
#include "ui/DesktopServices.h"
#include "ui/FileDialog.h"
#include "ui/ListTexts.h"
#include "ui/MessageBox.h"

namespace orv {

void ExportExcel(CCameraListCtrl* list) {
  if (!list) return;
  ExcelExport excel;
  if (!ReadListTexts(*list, &excel.headers, &excel.rows)) return;
  excel.column_count = static_cast<int>(excel.headers.size());
  excel.row_count = static_cast<int>(excel.rows.size()) + 1;
  if (!OpenExcel(excel)) {
    // With nothing to open it, the workbook is still worth keeping: the user picks a place.
    if (excel.no_application) SaveSheetAs(excel);
    return;
  }
  WriteSheet(excel);
}

bool SaveSheetAs(ExcelExport& excel) {
  const QString target = FileDialog::GetSaveFileName(
      nullptr, QCoreApplication::translate("orv::ExcelExport", "Excel Workbook (*.xlsx)"), QStringLiteral("xlsx"),
      FileDialog::DatedName(QStringLiteral("cameras"), QStringLiteral("xlsx")));
  if (target.isEmpty()) return false;
  const std::optional<std::string> written = WriteSpreadsheetExport(excel.headers, excel.rows);
  const QString temp = written ? QString::fromStdString(*written) : QString();
  QString reason;
  if (temp.isEmpty()) {
    reason =
        QCoreApplication::translate("orv::ExcelExport", "The workbook could not be written to the temporary folder.");
  } else {
    // The dialog has asked before replacing an existing file.
    // Copied by hand: the new file is made as any file the user saves (0666 less the umask),
    // not with the private mode of the temporary one.
    if (QFile::exists(target)) QFile::remove(target);
    QFile source(temp);
    QFile copy(target);
    if (!source.open(QIODevice::ReadOnly)) {
      reason = source.errorString();
    } else if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      reason = copy.errorString();
    } else if (copy.write(source.readAll()) != source.size() || !copy.flush()) {
      reason = copy.errorString();
    }
    copy.close();
    if (!reason.isEmpty()) QFile::remove(target);  // no partial workbook
    QFile::remove(temp);
  }
  if (!reason.isEmpty()) {
    MessageBox::Show(nullptr,
                     QCoreApplication::translate("orv::ExcelExport", "The workbook could not be saved to %1:\n%2")
                         .arg(target, reason),
                     QCoreApplication::translate("orv::ExcelExport", "Export excel"), MessageBox::kOk,
                     MessageBox::kError);
    return false;
  }
  excel.path = QFile::encodeName(target).toStdString();
  MessageBox::Show(nullptr, QCoreApplication::translate("orv::ExcelExport", "Saved path : %1").arg(target),
                   QCoreApplication::translate("orv::ExcelExport", "Export excel"));
  return true;
}

bool OpenExcel(ExcelExport& excel) {
  if (excel.column_count < 1 || excel.column_count > kSpreadsheetMaxColumns || excel.row_count < 1 ||
      excel.row_count > kSpreadsheetMaxRows)
    return false;
  if (DesktopServices::DefaultApplication(QString::fromUtf8(kSpreadsheetMimeType)).isEmpty()) {
    excel.no_application = true;
    MessageBox::Show(nullptr, QCoreApplication::translate("orv::ExcelExport", "Excel is not installed."),
                     QCoreApplication::translate("orv::ExcelExport", "Export excel"));
    return false;
  }
  return true;
}

bool WriteSheet(ExcelExport& excel) {
  // A fresh file every time: each export is a workbook of its own.
  const std::optional<std::string> path = WriteSpreadsheetExport(excel.headers, excel.rows);
  if (!path) {
    MessageBox::Show(
        nullptr,
        QCoreApplication::translate("orv::ExcelExport", "The workbook could not be written to the temporary folder."),
        QCoreApplication::translate("orv::ExcelExport", "Export excel"), MessageBox::kOk, MessageBox::kError);
    return false;
  }
  excel.path = *path;
  DesktopServices::OpenFile(QString::fromStdString(excel.path));
  return true;
}

}  // namespace orv
