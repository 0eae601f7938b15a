#include "ui/SavedListCommand.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/CameraInventory.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CameraListModel.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

namespace orv {

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::vector<CameraRecord*> ListedCameras(const CCameraListCtrl& list) {
  std::vector<CameraRecord*> records;
  records.reserve(static_cast<size_t>(list.RowCount()));
  for (int row = 0; row < list.RowCount(); ++row)
    if (CameraRecord* record = list.RecordAt(row)) records.push_back(record);
  return records;
}

// "Firmware changed: 3.1.9 → 3.2.1", one line per field; an empty value reads "(none)".
QString FieldLines(const std::vector<FieldChange>& fields) {
  QStringList lines;
  for (const FieldChange& f : fields) {
    const auto shown = [](const std::string& value) {
      return value.empty() ? QCoreApplication::translate("orv::SavedListCommand", "(none)") : FromUtf8(value);
    };
    QString line = f.field == "firmware_version"
                       ? QCoreApplication::translate("orv::SavedListCommand", "Firmware changed: %1 → %2")
                   : f.field == "name" ? QCoreApplication::translate("orv::SavedListCommand", "Name changed: %1 → %2")
                                       : QCoreApplication::translate("orv::SavedListCommand", "Model changed: %1 → %2");
    lines << line.arg(shown(f.old_value), shown(f.new_value));
  }
  return lines.join(QLatin1Char('\n'));
}

// The comparison's counts: a label of the status bar's own (a passing message would go as
// soon as a menu entry's tip shows), made when first needed.
QLabel* SummaryLabel(QStatusBar* status, bool make) {
  const QString name = QStringLiteral("comparisonSummary");
  auto* label = status->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
  if (!label && make) {
    label = new QLabel(status);
    label->setObjectName(name);
    status->addPermanentWidget(label);
  }
  return label;
}

}  // namespace

void HideComparisonSummary(QStatusBar* status) {
  if (QLabel* label = status ? SummaryLabel(status, false) : nullptr) {
    label->clear();
    label->hide();
  }
}

void SaveCameraList(CCameraListCtrl* list, QWidget* owner, QStatusBar* status) {
  if (!list) return;
  const std::vector<CameraRecord*> cameras = ListedCameras(*list);
  if (cameras.empty()) return;  // as the exports: nothing to keep
  const QString path = FileDialog::GetSaveFileName(
      owner, QCoreApplication::translate("orv::SavedListCommand", "Camera lists (*.json)"), QStringLiteral("json"),
      FileDialog::DatedName(QStringLiteral("cameras"), QStringLiteral("json")));
  if (path.isEmpty()) return;
  std::string error;
  if (!WriteCameraListFile(QFile::encodeName(path).toStdString(), cameras, &error)) {
    MessageBox::Show(owner,
                     QCoreApplication::translate("orv::SavedListCommand", "The list could not be saved to %1:\n%2")
                         .arg(path, QString::fromLocal8Bit(error)),
                     QCoreApplication::translate("orv::SavedListCommand", "Save list"), MessageBox::kOk,
                     MessageBox::kError);
    return;
  }
  if (status)
    status->showMessage(cameras.size() == 1
                            ? QCoreApplication::translate("orv::SavedListCommand", "1 camera saved to %1").arg(path)
                            : QCoreApplication::translate("orv::SavedListCommand", "%1 cameras saved to %2")
                                  .arg(cameras.size())
                                  .arg(path));
}

void CompareWithSavedList(CCameraListCtrl* list, QWidget* owner, QStatusBar* status) {
  if (!list) return;
  const QString path =
      FileDialog::GetOpenFileName(owner, QCoreApplication::translate("orv::SavedListCommand", "Camera lists (*.json)"));
  if (path.isEmpty()) return;
  Inventory saved;
  std::string error;
  // Read whole before anything is shown: a bad file leaves the list as it is.
  if (!ReadInventoryFile(QFile::encodeName(path).toStdString(), saved, error)) {
    MessageBox::Show(owner,
                     QCoreApplication::translate("orv::SavedListCommand",
                                                 "%1 is not a saved camera list:\n%2\n\nNothing was compared.")
                         .arg(path, FromUtf8(error)),
                     QCoreApplication::translate("orv::SavedListCommand", "Compare with saved list"), MessageBox::kOk,
                     MessageBox::kError);
    return;
  }
  const std::vector<CameraRecord*> cameras = ListedCameras(*list);
  const Inventory shown = InventoryOf(cameras);
  const InventoryDiff diff = CompareInventories(saved, shown);

  // The row each MAC of the list stands for: the first with it, the one the comparison read.
  std::unordered_map<std::string, const CameraRecord*> row_of_mac;
  for (const CameraRecord* record : cameras)
    if (const std::string mac = FormatKnownMac(record->mac); !mac.empty()) row_of_mac.emplace(mac, record);
  std::unordered_map<const CameraRecord*, CameraListModel::RowComparison> marks;
  for (const InventoryCamera& camera : diff.added) {
    CameraListModel::RowComparison& mark = marks[row_of_mac[camera.mac]];
    mark.marks |= CameraListModel::kMarkNew;
    mark.tip = QCoreApplication::translate("orv::SavedListCommand", "New: not in the saved list");
  }
  size_t moved = 0, changed = 0;
  for (const CameraChange& change : diff.changed) {
    CameraListModel::RowComparison& mark = marks[row_of_mac[change.new_camera.mac]];
    QStringList lines;
    if (change.moved) {
      ++moved;
      mark.marks |= CameraListModel::kMarkMoved;
      lines << QCoreApplication::translate("orv::SavedListCommand", "Moved: %1 → %2")
                   .arg(FromUtf8(change.old_camera.ip_address), FromUtf8(change.new_camera.ip_address));
    }
    if (!change.fields.empty()) {
      ++changed;
      mark.marks |= CameraListModel::kMarkChanged;
      lines << FieldLines(change.fields);
    }
    mark.tip = lines.join(QLatin1Char('\n'));
  }
  marks.erase(nullptr);

  // The gone cameras in the file's order, with what the file says of them.
  std::vector<InventoryCamera> gone_cameras = diff.gone;
  std::stable_sort(gone_cameras.begin(), gone_cameras.end(),
                   [](const InventoryCamera& a, const InventoryCamera& b) { return a.line < b.line; });
  const QString file_name = QFileInfo(path).fileName();
  std::vector<CameraListModel::GoneCamera> gone;
  gone.reserve(gone_cameras.size());
  for (const InventoryCamera& camera : gone_cameras) {
    CameraListModel::GoneCamera row;
    row.cells[0] = FromUtf8(camera.ip_address);
    row.cells[1] = FromUtf8(camera.name);
    row.cells[2] = FromUtf8(camera.model);
    row.cells[5] = FromUtf8(camera.mac);
    row.cells[CameraListModel::kFirmwareColumn] = FromUtf8(camera.firmware_version);
    // Our own words first: the file's texts never open the tip.
    row.tip = QCoreApplication::translate("orv::SavedListCommand", "Gone: in %1 (line %2), not in this list")
                  .arg(file_name)
                  .arg(camera.line) +
              QLatin1Char('\n') + row.cells[0];
    gone.push_back(std::move(row));
  }
  list->ShowComparison(marks, std::move(gone));

  if (!status) return;
  QString summary = QCoreApplication::translate("orv::SavedListCommand", "%1 new, %2 moved, %3 changed, %4 gone")
                        .arg(diff.added.size())
                        .arg(moved)
                        .arg(changed)
                        .arg(diff.gone.size());
  // Cameras without a MAC can be matched with nothing, on either side.
  const size_t without_mac = saved.without_mac + shown.without_mac;
  if (without_mac > 0)
    summary += without_mac == 1
                   ? QCoreApplication::translate("orv::SavedListCommand", "; 1 camera without a MAC left out")
                   : QCoreApplication::translate("orv::SavedListCommand", "; %1 cameras without a MAC left out")
                         .arg(without_mac);
  QLabel* label = SummaryLabel(status, true);
  label->setText(summary);
  label->show();
}

void ClearListComparison(CCameraListCtrl* list, QStatusBar* status) {
  if (!list || !list->HasComparison()) return;
  list->ClearComparison();
  HideComparisonSummary(status);
}

}  // namespace orv
