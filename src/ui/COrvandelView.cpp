#include "ui/COrvandelView.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>
#include <optional>

#include "base/Ipv4.h"
#include "export/CameraColumns.h"
#include "ops/FirmwareImage.h"
#include "ui/CBCGPProgressCtrlEx.h"
#include "ui/CBCGPRibbonStatusBarEx.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CConfigDlgBar.h"
#include "ui/CHttpCmdDlg.h"
#include "ui/CMainFrame.h"
#include "ui/CameraTexts.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"
#include "ui/UiThread.h"

namespace orv {

namespace {

const char kFirmwareNotice[] = QT_TRANSLATE_NOOP(
    "orv::COrvandelView",
    "After the firmware is updated, an automatic rebooting will write the systems file. Please do not turn the "
    "camera off until the automatic rebooting has completed.\n\nIt normally takes about 2 minutes for the system "
    "to automatically reboot. If power shuts off during the system file writing process, please contact our "
    "technical support team.");

// "name (address)", or the address alone for a camera without a name.
QString CameraWho(const CameraRecord& camera) {
  const QString address = QString::fromStdString(camera.ip_address);
  if (camera.name.empty()) return address;
  return QString::fromStdString(camera.name) + QStringLiteral(" (") + address + QLatin1Char(')');
}

// The cameras of a run whose command failed, or whose change the check did not see.
struct ShortOfAsked {
  size_t count = 0;
  QStringList lines;  // "name (address): result", a screenful at most, then how many more
};

ShortOfAsked CamerasShortOfAsked(const BatchRun& run) {
  constexpr qsizetype kMaxLines = 15;
  ShortOfAsked out;
  for (size_t i = 0; i < run.Cameras().size(); ++i) {
    const BatchCameraOutcome outcome = run.Outcome(i);
    const CheckResult* check = outcome.check ? &*outcome.check : nullptr;
    if (outcome.reported && OutcomeAsAsked(outcome.result, check)) continue;
    ++out.count;
    if (out.lines.size() >= kMaxLines) continue;
    const QString who = CameraWho(*run.Cameras()[i]);
    const QString what = outcome.reported ? CameraTextList(QString::fromStdString(OutcomeText(outcome.result, check)))
                                          : QCoreApplication::translate("orv::COrvandelView", "no result");
    out.lines << QStringLiteral("  %1: %2").arg(who, what);
  }
  if (out.count > static_cast<size_t>(out.lines.size()))
    out.lines << QCoreApplication::translate("orv::COrvandelView", "  … and %1 more")
                     .arg(out.count - static_cast<size_t>(out.lines.size()));
  return out;
}

}  // namespace

BatchPlan COrvandelView::Plan(CommandKind kind) const {
  BatchPlan plan;
  plan.kind = kind;
  plan.check = frame_->ChecksEnabled();
  plan.check_limits.back_limit_ms = frame_->CheckLimitSeconds() * 1000;
  return plan;
}

COrvandelView::COrvandelView(CMainFrame* frame) : QWidget(frame), frame_(frame) {
  setObjectName(QStringLiteral("COrvandelView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  list_ = new CCameraListCtrl(this);
  list_->setObjectName(ids::ControlName(ids::IDC_CAMERA_LIST));
  list_->SetCommandTarget(frame);
  layout->addWidget(list_);
  connect(list_, &CCameraListCtrl::SelectionChanged, this, &COrvandelView::OnSelectionChanged);
}

// The frame stops the batch at its shutdown; this is the last resort, while the view is
// still whole for the posts of the jobs that end meanwhile.
COrvandelView::~COrvandelView() { StopBatch(); }

void COrvandelView::ClearCameras() {
  if (list_) list_->DeleteAllRows();
  if (CBCGPRibbonStatusBarEx* bar = frame_ ? frame_->StatusBar() : nullptr) {
    bar->SetPaneText(ids::ID_PANE_TOTAL, tr("Total : 0"));
    bar->SetPaneText(ids::ID_PANE_SELECTED, tr("Selected : 0"));
  }
}

void COrvandelView::ShowSelectedWebPages() {
  if (!list_) return;
  for (CameraRecord* record : list_->SelectedRecords())
    if (record) list_->OpenWebViewer(*record);
}

void COrvandelView::OnSelectionChanged() {
  if (!frame_) return;
  if (CBCGPRibbonStatusBarEx* bar = frame_->StatusBar())
    bar->SetPaneText(ids::ID_PANE_SELECTED, tr("Selected : %1").arg(list_->SelectedCount()));
  const std::vector<CameraRecord*> selected = list_->SelectedRecords();
  // An empty selection leaves the pane showing the last camera, with "IP Update" disabled.
  if (CConfigDlgBar* pane = frame_->ConfigPane()) {
    pane->SetSelectionCount(static_cast<int>(selected.size()));
    if (!selected.empty()) pane->ShowCamera(selected.front());
  }
}

// ---- batch commands -----------------------------------------------------------------

bool COrvandelView::ConfirmBatch(const QString& text, const QString& caption, const QString& details) {
  if (!list_ || !frame_) return false;
  // One batch at a time: the commands are disabled while one runs, and refused here.
  if (batch_) return false;
  list_->ClearCommandResults();
  const int n = list_->SelectedCount();
  if (n == 0) return false;
  // `details` may hold cameras' names: added after the count, never read as a pattern.
  return MessageBox::Show(frame_, text.arg(n) + details, caption, MessageBox::kOkCancel, MessageBox::kNoIcon);
}

bool COrvandelView::StartBatch(const std::vector<CameraRecord*>& cameras, BatchPlan plan) {
  ORV_ASSERT_UI_THREAD();
  if (batch_ || !frame_ || frame_->IsShutDown()) return false;
  auto run = std::make_unique<BatchRun>(frame_->Session(), std::move(plan), this);
  if (!run->Start(cameras)) return false;
  batch_ = std::move(run);
  findings_.clear();
  outstanding_ = static_cast<int32_t>(batch_->Cameras().size());
  if (list_) {
    // The results come in "Cmd Result": it must be in sight.
    list_->ShowColumn(kColumnCount - 1);
    list_->RefreshProgressBars();
  }
  return true;
}

std::optional<CommandKind> COrvandelView::BatchKind() const {
  if (!batch_) return std::nullopt;
  return batch_->Plan().kind;
}

void COrvandelView::StopBatch() {
  ORV_ASSERT_UI_THREAD();
  // Cancels and joins; what the jobs post meanwhile finds the frame shut down, or no batch.
  batch_.reset();
  outstanding_ = 0;
}

const uint8_t* COrvandelView::FirmwareBuffer() const {
  return batch_ && !batch_->Plan().firmware.empty() ? batch_->Plan().firmware.data() : nullptr;
}

uint32_t COrvandelView::FirmwareLength() const {
  return batch_ ? static_cast<uint32_t>(batch_->Plan().firmware.size()) : 0;
}

void COrvandelView::RebootSelected() {
  if (!ConfirmBatch(tr("Reboot selected cameras?\n[Total %1]"), tr("Reboot"))) return;
  StartBatch(list_->SelectedRecords(), Plan(CommandKind::Reboot));
}

void COrvandelView::ResetSelected() {
  if (!ConfirmBatch(tr("Reset selected cameras?\n[Total %1]"), tr("Factory default(Reset)"))) return;
  StartBatch(list_->SelectedRecords(), Plan(CommandKind::FactoryReset));
}

void COrvandelView::UpdateSelectedIp(int mode, const QString& ip_text, const QString& mask_text,
                                     const QString& gateway_text) {
  BatchPlan plan = Plan(CommandKind::SetIp);
  plan.addressing = mode == 0 ? Addressing::Apipa : mode == 1 ? Addressing::Dhcp : Addressing::Static;
  plan.first_address = NetToHost(ParseDottedNet(ip_text.toUtf8().toStdString()));
  plan.mask = ParseDottedNet(mask_text.toUtf8().toStdString());
  plan.gateway = ParseDottedNet(gateway_text.toUtf8().toStdString());
  QString question = tr("Update IP selected cameras?\n[Total %1]");
  if (plan.addressing == Addressing::Static && list_ && list_->SelectedCount() > 0) {
    // Settings that no camera could work with are refused before anything is sent.
    const auto count = static_cast<uint32_t>(list_->SelectedCount());
    const uint32_t mask = NetToHost(plan.mask);
    const uint32_t gateway = NetToHost(plan.gateway);
    const IpPlanCheck check = CheckStaticIpPlan(plan.first_address, count, mask, gateway);
    if (check.field != IpField::kNone) {
      MessageBox::Show(frame_, QString::fromStdString(check.reason), tr("Update IP"), MessageBox::kOk,
                       MessageBox::kWarning);
      return;
    }
    question +=
        QLatin1Char('\n') + QString::fromStdString(DescribeStaticIpPlan(plan.first_address, count, mask, gateway));
  }
  // Which camera gets what, in the order the addresses are given.
  const std::vector<CameraRecord*> selected = list_ ? list_->SelectedRecords() : std::vector<CameraRecord*>{};
  constexpr size_t kMaxLines = 12;
  QString details = plan.addressing == Addressing::Static ? QString()
                    : plan.addressing == Addressing::Dhcp ? tr("\nAddressing: DHCP")
                                                          : tr("\nAddressing: APIPA (169.254.0.0/16)");
  details += QLatin1Char('\n');
  for (size_t k = 0; k < selected.size() && k < kMaxLines; ++k) {
    const QString who = CameraWho(*selected[k]);
    const QString to = plan.addressing == Addressing::Static
                           ? QString::fromStdString(FormatDottedHost(plan.first_address + static_cast<uint32_t>(k)))
                       : plan.addressing == Addressing::Dhcp ? tr("DHCP")
                                                             : tr("APIPA");
    details += QStringLiteral("\n  %1 \u2192 %2").arg(who, to);
  }
  if (selected.size() > kMaxLines) details += tr("\n  … and %1 more").arg(selected.size() - kMaxLines);
  if (!ConfirmBatch(question, tr("Update IP"), details)) return;
  StartBatch(selected, std::move(plan));
}

void COrvandelView::UpdateSelectedFirmware() {
  const QString caption = tr("Update Firmware");
  if (!ConfirmBatch(tr("Update Firmware Will Take a few minutes.\nContinue?\n[Total %1]"), caption)) return;
  const QString path = FileDialog::GetOpenFileName(nullptr, tr("firmware files (*.dat *.bin)"));
  if (path.isEmpty()) return;
  const QString second = tr("Selected '%1' file\n").arg(QFileInfo(path).fileName()) +
                         tr("Update Firmware Will Take a few minutes.\r\n\r\nContinue?");
  if (!MessageBox::Show(frame_, second, caption, MessageBox::kOkCancel, MessageBox::kNoIcon)) return;
  BatchPlan plan = Plan(CommandKind::FirmwareUpdate);
  if (!ReadFirmwareImage(QFile::encodeName(path).toStdString(), plan.firmware)) {
    MessageBox::Show(frame_, tr("Could not read firmware file"), tr("Firmware Update"));
    return;
  }
  StartBatch(list_->SelectedRecords(), std::move(plan));
}

bool COrvandelView::QueueHttpCommands(const std::vector<CameraRecord*>& cameras, const std::string& path) {
  if (!frame_ || cameras.empty() || batch_) return false;
  BatchPlan plan = Plan(CommandKind::HttpCommand);
  plan.http_path = path;
  return StartBatch(cameras, std::move(plan));
}

// ---- results ------------------------------------------------------------------------
// Each observer call crosses to the UI thread queued, with this view as the context.

void COrvandelView::CameraStarted(size_t, CameraRecord* camera) {
  QMetaObject::invokeMethod(
      this, [this, camera] { OnCommandStarted(camera); }, Qt::QueuedConnection);
}

void COrvandelView::CameraResult(size_t, CameraRecord* camera, CommandResult result, const std::string& log) {
  QMetaObject::invokeMethod(
      this,
      [this, camera, result, text = QString::fromStdString(log)] {
        // The dialog collects the answers and shows them with the summary.
        if (!text.isEmpty() && frame_ && !frame_->IsShutDown())
          if (CHttpCmdDlg* dialog = frame_->HttpCommandDialog()) dialog->OnCommandText(text);
        OnCommandResult(camera, result);
      },
      Qt::QueuedConnection);
}

void COrvandelView::CameraProgress(size_t, CameraRecord* camera, int percent) {
  QMetaObject::invokeMethod(
      this, [this, camera, percent] { OnCommandProgress(camera, percent); }, Qt::QueuedConnection);
}

void COrvandelView::CheckStarted(size_t, CameraRecord* camera, CommandResult result) {
  QMetaObject::invokeMethod(
      this, [this, camera, result] { OnCheckStarted(camera, result); }, Qt::QueuedConnection);
}

void COrvandelView::CheckFound(size_t, CameraRecord* camera, const CheckResult& check) {
  QMetaObject::invokeMethod(
      this, [this, camera, check] { OnCheckFinished(camera, check); }, Qt::QueuedConnection);
}

void COrvandelView::CameraMoved(size_t, CameraRecord* camera, const AddressChange& change) {
  // The record is written here, on the UI thread that reads it (rows, configuration pane),
  // before the job's result is handled.
  QMetaObject::invokeMethod(
      this,
      [this, camera, change] {
        if (frame_ && !frame_->IsShutDown()) ApplyAddressChange(*camera, change);
      },
      Qt::QueuedConnection);
}

void COrvandelView::BatchEnded(const BatchSummary& summary) {
  // Posted after every result of the run (the last job's worker posts it once the others
  // have returned), so it is handled after them.
  QMetaObject::invokeMethod(
      this, [this, summary] { OnBatchEnded(summary); }, Qt::QueuedConnection);
}

void COrvandelView::OnCommandProgress(CameraRecord* camera, int percent) {
  ORV_ASSERT_UI_THREAD();
  if (!frame_ || frame_->IsShutDown() || !list_) return;
  // The bytes sent, instead of the marquee.
  if (CBCGPProgressCtrlEx* bar = list_->ProgressBarFor(camera)) {
    bar->KillTimer1();
    bar->SetMarquee(false);
    bar->SetPos(percent);
  }
}

void COrvandelView::OnCheckStarted(CameraRecord* camera, CommandResult result) {
  ORV_ASSERT_UI_THREAD();
  if (!frame_ || frame_->IsShutDown() || !list_ || list_->RowOf(camera) < 0) return;
  // The command's own result shows at once; the bar runs on while the check waits.
  list_->SetResultText(camera, QString::fromStdString(ResultText(result)));
  list_->SetCheckText(camera, QString::fromUtf8(kCheckingText));
  if (CBCGPProgressCtrlEx* bar = list_->ProgressBarFor(camera)) {
    bar->SetMarquee(true);
    bar->StartTimer1(ids::kTimerPeriodMs);
  }
}

void COrvandelView::OnCheckFinished(CameraRecord* camera, const CheckResult& check) {
  ORV_ASSERT_UI_THREAD();
  if (!frame_ || frame_->IsShutDown()) return;
  if (camera) ApplyCheckResult(*camera, check);  // records are written here, on the UI thread
  if (camera) findings_[camera] = check;         // "Cmd Result" words it with the result
  if (!list_ || list_->RowOf(camera) < 0) return;
  list_->SetCheckText(camera, QString::fromStdString(check.text));
  // The check may have found the camera elsewhere, or with its new firmware.
  list_->UpdateCamera(camera);
}

void COrvandelView::OnCommandStarted(CameraRecord* camera) {
  if (!frame_ || frame_->IsShutDown() || !list_) return;
  list_->SetBusy(camera, true);
  // A row never painted has no bar yet; it gets one, shown while busy, when painted.
  if (CBCGPProgressCtrlEx* bar = list_->ProgressBarFor(camera)) {
    bar->SetMarquee(true);
    bar->StartTimer1(ids::kTimerPeriodMs);
  }
  list_->RefreshProgressBars();
}

QString COrvandelView::BatchCaption(CommandKind kind) {
  switch (kind) {
    case CommandKind::FirmwareUpdate:
      return tr("Firmware Update");
    case CommandKind::Reboot:
      return tr("Reboot");
    case CommandKind::FactoryReset:
      return tr("Factory default(Reset)");
    case CommandKind::SetIp:
      return tr("Update IP");
    case CommandKind::HttpCommand:
      return tr("HTTP Command");
  }
  return {};
}

void COrvandelView::OnCommandResult(CameraRecord* record, CommandResult result) {
  ORV_ASSERT_UI_THREAD();
  // After shutdown the records are gone; nothing of them may be touched.
  if (!frame_ || frame_->IsShutDown()) return;
  // A stray result (outside any batch) counts for nothing.
  if (batch_ && outstanding_ > 0) --outstanding_;
  if (record) {
    if (list_) {
      list_->SetBusy(record, false);
      if (CBCGPProgressCtrlEx* bar = list_->ProgressBarFor(record)) {
        bar->SetMarquee(false);
        bar->KillTimer1();
      }
    }
  }
  const std::optional<CommandKind> kind = BatchKind();
  if (list_ && record && list_->RowOf(record) >= 0) {
    // The result says what the user asked for happened only when the check saw it.
    const auto found = findings_.find(record);
    const CheckResult* check = found != findings_.end() ? &found->second : nullptr;
    list_->SetResultText(record, QString::fromStdString(OutcomeText(result, check)), !OutcomeAsAsked(result, check));
    if (kind == CommandKind::SetIp && CommandSucceeded(result)) {
      // The row and the pane show what the camera was set to at once.
      list_->UpdateCamera(record);
      if (CConfigDlgBar* pane = frame_->ConfigPane()) pane->RefreshShownCamera(record);
    }
    list_->RefreshProgressBars();
  }
}

void COrvandelView::OnBatchEnded(const BatchSummary& summary) {
  ORV_ASSERT_UI_THREAD();
  // A run stopped by the shutdown ends unseen.
  if (!frame_ || frame_->IsShutDown() || !batch_) return;
  // The run is over: its workers are past their last call, so joining them is quick. The
  // commands are enabled again while the box shows.
  const ShortOfAsked short_of_asked = CamerasShortOfAsked(*batch_);
  // New addresses: the list takes its order again and shows them whole.
  if (summary.kind == CommandKind::SetIp && list_) {
    list_->Sort(list_->SortColumn(), list_->SortAscending());
    list_->WidenCutColumns();
  }
  const bool checked = batch_->Plan().check;
  batch_.reset();
  findings_.clear();
  outstanding_ = 0;
  const QString caption = BatchCaption(summary.kind);
  // The upload's notice is for a batch that did not watch the cameras come back; with the
  // checks, what they found is said instead.
  QString text = summary.kind == CommandKind::FirmwareUpdate && !checked ? tr(kFirmwareNotice) : tr("Completed");
  if (short_of_asked.count > 0) {
    text += tr("\n\n%1 of %2 cameras did what was asked. Not as asked:\n")
                .arg(summary.cameras - short_of_asked.count)
                .arg(summary.cameras) +
            short_of_asked.lines.join(QLatin1Char('\n'));
  }
  if (const std::string checks = CheckSummary(summary.checks); !checks.empty())
    text += tr("\n\nCheck: ") + CameraTextList(QString::fromStdString(checks));
  // The HTTP command's answers are in its dialog before the box covers it.
  if (CHttpCmdDlg* dialog = frame_->HttpCommandDialog()) dialog->RefreshFromData();
  MessageBox::Show(frame_, text, caption, MessageBox::kOk, MessageBox::kInformation);
}

}  // namespace orv
