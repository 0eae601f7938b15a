#include "ui/AddressPlanCommand.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScopeGuard>
#include <thread>
#include <utility>
#include <vector>

#include "base/Ipv4.h"
#include "ui/CAddressPlanDlg.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/UiThread.h"

namespace orv {

namespace {

// "name (address)", or the address alone for a camera without a name.
QString CameraWho(const CameraRecord& camera) {
  const QString address = QString::fromStdString(camera.ip_address);
  if (camera.name.empty()) return address;
  return QString::fromStdString(camera.name) + QStringLiteral(" (") + address + QLatin1Char(')');
}

// The parts of one of the core's verdicts after its fixed words; no match when the words differ.
QRegularExpressionMatch Parts(const QString& verdict, const char* pattern) {
  return QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::DotMatchesEverythingOption)
      .match(verdict);
}

}  // namespace

bool AddressPlanCommand::CanRun(CMainFrame* frame) {
  if (!frame || frame->IsShutDown() || !frame->View() || !frame->View()->List()) return false;
  return frame->View()->List()->RowCount() > 0 && !frame->ProgressDialog() && !frame->Engine().IsDiscoveryBusy();
}

QString AddressPlanCommand::SettingText(const AddressSetting& setting) {
  if (setting.addressing != Addressing::Static) return QString::fromStdString(DescribeSetting(setting));
  return tr("%1 mask %2 gateway %3")
      .arg(QString::fromStdString(FormatDottedNet(setting.address)),
           QString::fromStdString(FormatDottedNet(setting.mask)),
           QString::fromStdString(FormatDottedNet(setting.gateway)));
}

QString AddressPlanCommand::VerdictText(const AddressPlanEntry& entry) {
  const QString verdict = QString::fromStdString(entry.verdict);
  QRegularExpressionMatch m;
  switch (entry.fault) {
    case PlanFault::kNone:
      return tr("ok");
    case PlanFault::kNotFound:
      return entry.row.by_mac ? tr("no camera found with this MAC") : tr("no camera found with this serial");
    case PlanFault::kClaimedTwice:
      if ((m = Parts(verdict, "^claimed by (\\d+) devices \\((.*)\\)$")).hasMatch())
        return tr("claimed by %1 devices (%2)").arg(m.captured(1), m.captured(2));
      break;
    case PlanFault::kCameraTwice:
      if ((m = Parts(verdict, "^the camera is also on line (.*)$")).hasMatch())
        return tr("the camera is also on line %1").arg(m.captured(1));
      break;
    case PlanFault::kDuplicate:
      if ((m = Parts(verdict, "^the address is also on line (.*)$")).hasMatch())
        return tr("the address is also on line %1").arg(m.captured(1));
      break;
    case PlanFault::kUsedByCamera:
      if ((m = Parts(verdict, "^already used by (.*)$")).hasMatch()) return tr("already used by %1").arg(m.captured(1));
      break;
    case PlanFault::kAnswering:
      if ((m = Parts(verdict, "^something answers at this address \\(MAC (.*)\\)$")).hasMatch())
        return tr("something answers at this address (MAC %1)").arg(m.captured(1));
      if (verdict == QLatin1String("something answers at this address")) return tr("something answers at this address");
      break;
    case PlanFault::kOutsideSubnet:
      if ((m = Parts(verdict, "^outside the subnet of adapter (\\S+) \\((\\S+) mask (\\S+)\\)$")).hasMatch())
        return tr("outside the subnet of adapter %1 (%2 mask %3)").arg(m.captured(1), m.captured(2), m.captured(3));
      break;
    case PlanFault::kBadSettings:
      break;  // the address rules' own reason, as the IP update shows it
  }
  return verdict;
}

void AddressPlanCommand::Run(CMainFrame* frame) {
  ORV_ASSERT_UI_THREAD();
  if (!CanRun(frame)) return;
  const QString caption = tr("Apply address plan");
  const QString path = FileDialog::GetOpenFileName(frame, tr("address plans (*.csv);;all files (*)"));
  if (path.isEmpty() || frame->IsShutDown()) return;
  const QString file_name = QFileInfo(path).fileName();
  const auto refuse = [&](const QString& why) {
    // One pass over both arguments: a text of the file is never read as a pattern.
    MessageBox::Show(frame, tr("The address plan %1 cannot be used:\n%2\n\nNothing was sent.").arg(file_name, why),
                     caption, MessageBox::kOk, MessageBox::kWarning);
  };

  // Read whole, a regular file of bounded size only (never a pipe that could hold the window).
  const QFileInfo info(path);
  if (!info.isFile()) return refuse(tr("not a regular file"));
  if (info.size() > static_cast<qint64>(kMaxPlanBytes))
    return refuse(tr("larger than %1 KiB").arg(kMaxPlanBytes / 1024));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
  const QByteArray bytes = file.read(static_cast<qint64>(kMaxPlanBytes) + 1);
  file.close();
  if (bytes.isEmpty()) return refuse(tr("the file is empty"));
  std::vector<AddressPlanRow> rows;
  std::string error;
  if (!ParseAddressPlan(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), rows, error))
    return refuse(QString::fromStdString(error));

  // The cameras as the list shows them now, and copies of their records for the worker.
  CCameraListCtrl* list = frame->View()->List();
  std::vector<CameraRecord*> listed;
  std::vector<CameraRecord> copies;
  for (int row = 0; row < list->RowCount(); ++row)
    if (CameraRecord* record = list->RecordAt(row)) {
      listed.push_back(record);
      copies.push_back(*record);
    }

  std::vector<AddressPlanEntry> entries;
  bool judged = false;
  QProgressDialog progress(tr("Judging the address plan: asking the network whether its addresses are in use\u2026"),
                           tr("Cancel"), 0, 0, frame);
  progress.setObjectName(QStringLiteral("planJudging"));
  progress.setWindowTitle(caption);
  progress.setMinimumDuration(0);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  const auto restore_cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  {
    // Declared after the box: joined (at most about a second) before the box goes.
    std::jthread worker([&rows, &copies, context = &progress, &entries, &judged] {
      std::vector<CameraRecord*> found;
      for (CameraRecord& copy : copies) found.push_back(&copy);
      std::vector<AddressPlanEntry> result = JudgeAddressPlan(rows, found);
      QMetaObject::invokeMethod(
          context,
          [context, &entries, &judged, result = std::move(result)]() mutable {
            entries = std::move(result);
            judged = true;
            context->accept();
          },
          Qt::QueuedConnection);
    });
    progress.exec();
  }
  if (!judged || frame->IsShutDown()) return;
  // The box kept the commands out of reach; a list emptied meanwhile all the same sends nothing.
  for (CameraRecord* record : listed)
    if (list->RowOf(record) < 0) return refuse(tr("the camera list changed while the plan was judged"));

  std::vector<CAddressPlanDlg::Row> shown;
  for (const AddressPlanEntry& e : entries) {
    CAddressPlanDlg::Row row;
    row.line = e.row.line;
    row.key = QString::fromStdString(e.row.key);
    if (e.camera) row.camera = CameraWho(*e.camera);
    row.setting = SettingText(e.row.setting);
    row.verdict = VerdictText(e);
    row.fault = e.fault != PlanFault::kNone;
    shown.push_back(std::move(row));
  }
  CAddressPlanDlg dialog(file_name, rows.front().by_mac, std::move(shown), frame);
  if (dialog.exec() != QDialog::Accepted || frame->IsShutDown()) return;

  std::vector<CameraRecord*> cameras;
  std::vector<AddressSetting> settings;
  for (size_t k : dialog.Remaining()) {
    const AddressPlanEntry& e = entries[k];
    if (e.fault != PlanFault::kNone || !e.camera) return;  // the dialog applies no such row
    const size_t index = static_cast<size_t>(e.camera - copies.data());
    if (index >= listed.size() || list->RowOf(listed[index]) < 0) return;
    cameras.push_back(listed[index]);
    settings.push_back(e.row.setting);
  }
  if (cameras.empty()) return;
  frame->View()->StartAddressPlan(cameras, std::move(settings));
}

}  // namespace orv
