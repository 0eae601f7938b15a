#include "ui/TextExportCommand.h"

#include <QCoreApplication>
#include <QFile>
#include <string>
#include <vector>

#include "export/TextExportFile.h"
#include "ui/CCameraListCtrl.h"
#include "ui/DesktopServices.h"
#include "ui/FileDialog.h"
#include "ui/ListTexts.h"
#include "ui/MessageBox.h"

namespace orv {

void ExportText(CCameraListCtrl* list, QWidget* owner) {
  if (!list) return;
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  if (!ReadListTexts(*list, &headers, &rows)) return;
  const QString path = FileDialog::GetSaveFileName(
      owner, QCoreApplication::translate("orv::TextExportCommand", "TXT Files (*.txt)"), QStringLiteral("txt"),
      FileDialog::DatedName(QStringLiteral("cameras"), QStringLiteral("txt")));
  if (path.isEmpty()) return;
  std::string error;
  if (!WriteTextExportFile(QFile::encodeName(path).toStdString(), headers, rows, &error)) {
    MessageBox::Show(owner,
                     QCoreApplication::translate("orv::TextExportCommand", "The list could not be saved to %1:\n%2")
                         .arg(path, QString::fromLocal8Bit(error)),
                     QCoreApplication::translate("orv::TextExportCommand", "Export text"), MessageBox::kOk,
                     MessageBox::kError);
    return;
  }
  MessageBox::Show(owner, QCoreApplication::translate("orv::TextExportCommand", "Saved path : %1").arg(path),
                   QCoreApplication::translate("orv::TextExportCommand", "Export text"));
  DesktopServices::OpenFile(path);
}

}  // namespace orv
