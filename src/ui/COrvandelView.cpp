#include "ui/COrvandelView.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "base/Ipv4.h"
#include "export/CameraColumns.h"
#include "ops/FirmwareImage.h"
#include "ui/CBCGPProgressCtrlEx.h"
#include "ui/CBCGPRibbonStatusBarEx.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CConfigDlgBar.h"
#include "ui/CFirmwareDlg.h"
#include "ui/CHttpCmdDlg.h"
#include "ui/CMainFrame.h"
#include "ui/CSetTimeDlg.h"
#include "ui/CameraTexts.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/PasswordChange.h"
#include "ui/ResourceIds.h"
#include "ui/SavedListCommand.h"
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

// A camera's MAC as one number, 0 for none.
uint64_t MacKey(const CameraRecord& camera) {
  uint64_t key = 0;
  for (uint8_t byte : camera.mac) key = key << 8 | byte;
  return key;
}

}  // namespace

// One batch under way. The run goes before its watcher: the run's destructor waits for the
// watcher's last call.
struct COrvandelView::Batch {
  uint64_t id = 0;
  std::unique_ptr<Watch> watch;
  std::unique_ptr<BatchRun> run;
  // Cameras whose result has not come, and for those checking the command's result.
  std::unordered_map<const CameraRecord*, std::optional<CommandResult>> unfinished;
  // What each camera's check found, until its result arrives.
  std::unordered_map<const CameraRecord*, CheckResult> findings;

  bool Holds(const CameraRecord& camera) const {
    if (unfinished.count(&camera)) return true;
    const uint64_t mac = MacKey(camera);
    if (mac == 0) return false;
    for (const auto& [record, checking] : unfinished)
      if (MacKey(*record) == mac) return true;
    return false;
  }
};

// Hears one run on its workers and posts each call to the view's thread, with the batch's
// number; the view may be handling another batch's news meanwhile.
class COrvandelView::Watch final : public BatchObserver {
 public:
  Watch(COrvandelView* view, uint64_t batch) : view_(view), batch_(batch) {}

  void CameraStarted(size_t, CameraRecord* camera) override {
    Post([view = view_, batch = batch_, camera] { view->OnCommandStarted(batch, camera); });
  }
  void CameraProgress(size_t, CameraRecord* camera, int percent) override {
    Post([view = view_, camera, percent] { view->OnCommandProgress(camera, percent); });
  }
  void CameraMoved(size_t, CameraRecord* camera, const AddressChange& change) override {
    Post([view = view_, camera, change] { view->OnMoved(camera, change); });
  }
  void CheckStarted(size_t, CameraRecord* camera, CommandResult result) override {
    Post([view = view_, batch = batch_, camera, result] { view->OnCheckStarted(batch, camera, result); });
  }
  void CheckFound(size_t, CameraRecord* camera, const CheckResult& check) override {
    Post([view = view_, batch = batch_, camera, check] { view->OnCheckFinished(batch, camera, check); });
  }
  void CameraResult(size_t, CameraRecord* camera, CommandResult result, const std::string& log) override {
    Post([view = view_, batch = batch_, camera, result, text = QString::fromStdString(log)] {
      // The dialog collects the answers and shows them with the summary.
      if (!text.isEmpty() && view->frame_ && !view->frame_->IsShutDown())
        if (CHttpCmdDlg* dialog = view->frame_->HttpCommandDialog()) dialog->OnCommandText(text);
      view->OnResult(batch, camera, result);
    });
  }
  void BatchEnded(const BatchSummary& summary) override {
    // Posted after every result of the run (the last job's worker posts it once the others
    // have returned), so it is handled after them.
    Post([view = view_, batch = batch_, summary] { view->OnBatchEnded(batch, summary); });
  }

 private:
  template <typename F>
  void Post(F&& call) {
    QMetaObject::invokeMethod(view_, std::forward<F>(call), Qt::QueuedConnection);
  }

  COrvandelView* const view_;
  const uint64_t batch_;
};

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
    HideComparisonSummary(bar);  // a comparison's counts go with its marks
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

COrvandelView::Batch* COrvandelView::FindBatch(uint64_t id) const {
  for (const std::unique_ptr<Batch>& batch : batches_)
    if (batch->id == id) return batch.get();
  return nullptr;
}

CameraRecord* COrvandelView::RowFor(CameraRecord* camera) const {
  if (!list_ || !camera) return nullptr;
  if (list_->RowOf(camera) >= 0) return camera;
  const uint64_t mac = MacKey(*camera);
  if (mac == 0) return nullptr;
  for (int row = 0; row < list_->RowCount(); ++row)
    if (CameraRecord* record = list_->RecordAt(row); record && MacKey(*record) == mac) return record;
  return nullptr;
}

bool COrvandelView::RefuseBusy(const std::vector<CameraRecord*>& cameras) {
  constexpr qsizetype kMaxLines = 15;
  QStringList busy;
  int count = 0;
  for (CameraRecord* camera : cameras) {
    if (!camera || (list_ && !list_->IsBusy(camera))) continue;
    if (!list_ && std::none_of(batches_.begin(), batches_.end(), [&](const auto& b) { return b->Holds(*camera); }))
      continue;
    ++count;
    if (busy.size() < kMaxLines) busy << QStringLiteral("  ") + CameraWho(*camera);
  }
  if (count == 0) return false;
  if (count > busy.size()) busy << tr("  \u2026 and %1 more").arg(count - busy.size());
  MessageBox::Show(frame_,
                   tr("%1 of the selected cameras are still busy with a command or its check:\n").arg(count) +
                       busy.join(QLatin1Char('\n')) +
                       tr("\n\nWait for their results, stop the checks, or select other cameras."),
                   QString::fromUtf8(ids::kAppName), MessageBox::kOk, MessageBox::kWarning);
  return true;
}

bool COrvandelView::ConfirmBatch(const QString& text, const QString& caption, const QString& details) {
  if (!list_ || !frame_) return false;
  const std::vector<CameraRecord*> selected = list_->SelectedRecords();
  // A camera belongs to one batch at a time.
  if (RefuseBusy(selected)) return false;
  list_->ClearCommandResults();
  const int n = static_cast<int>(selected.size());
  if (n == 0) return false;
  // `details` may hold cameras' names: added after the count, never read as a pattern.
  return MessageBox::Show(frame_, text.arg(n) + details, caption, MessageBox::kOkCancel, MessageBox::kNoIcon);
}

bool COrvandelView::StartBatch(const std::vector<CameraRecord*>& cameras, BatchPlan plan) {
  ORV_ASSERT_UI_THREAD();
  if (!frame_ || frame_->IsShutDown()) return false;
  for (CameraRecord* camera : cameras)
    if (camera && std::any_of(batches_.begin(), batches_.end(), [&](const auto& b) { return b->Holds(*camera); }))
      return false;
  auto batch = std::make_unique<Batch>();
  batch->id = next_batch_++;
  batch->watch = std::make_unique<Watch>(this, batch->id);
  batch->run = std::make_unique<BatchRun>(frame_->Session(), std::move(plan), batch->watch.get());
  if (!batch->run->Start(cameras)) return false;
  for (CameraRecord* camera : batch->run->Cameras()) {
    batch->unfinished.emplace(camera, std::nullopt);
    // Busy from now on, before the first news of its job: no second batch may take it.
    if (CameraRecord* row = RowFor(camera); row && list_) list_->SetBusy(row, true);
  }
  batches_.push_back(std::move(batch));
  if (list_) {
    // The results come in "Cmd Result": it must be in sight.
    list_->ShowColumn(kColumnCount - 1);
    list_->RefreshProgressBars();
  }
  return true;
}

const BatchRun* COrvandelView::RunningBatch() const { return batches_.empty() ? nullptr : batches_.front()->run.get(); }

std::optional<CommandKind> COrvandelView::BatchKind() const {
  if (batches_.empty()) return std::nullopt;
  return batches_.front()->run->Plan().kind;
}

std::optional<CommandKind> COrvandelView::RiskiestKind() const {
  constexpr CommandKind kByRisk[] = {CommandKind::FirmwareUpdate, CommandKind::FactoryReset, CommandKind::SetIp,
                                     CommandKind::Reboot,         CommandKind::SetTime,      CommandKind::HttpCommand};
  for (CommandKind kind : kByRisk)
    for (const std::unique_ptr<Batch>& batch : batches_)
      if (batch->run->Plan().kind == kind) return kind;
  return std::nullopt;
}

bool COrvandelView::HttpCommandsRunning() const {
  return std::any_of(batches_.begin(), batches_.end(),
                     [](const auto& b) { return b->run->Plan().kind == CommandKind::HttpCommand; });
}

void COrvandelView::StopBatch() {
  ORV_ASSERT_UI_THREAD();
  // Cancels and joins each; what the jobs post meanwhile finds the frame shut down, or no
  // batch of its number.
  batches_.clear();
}

void COrvandelView::StopChecks() {
  ORV_ASSERT_UI_THREAD();
  for (const std::unique_ptr<Batch>& batch : batches_) batch->run->StopChecks();
}

int32_t COrvandelView::OutstandingJobs() const {
  size_t n = 0;
  for (const std::unique_ptr<Batch>& batch : batches_) n += batch->unfinished.size();
  return static_cast<int32_t>(n);
}

int32_t COrvandelView::CamerasChecking() const {
  int32_t n = 0;
  for (const std::unique_ptr<Batch>& batch : batches_)
    for (const auto& [record, checking] : batch->unfinished) n += checking ? 1 : 0;
  return n;
}

int32_t COrvandelView::CamerasInCommand() const { return OutstandingJobs() - CamerasChecking(); }

bool COrvandelView::SelectionFree() const {
  if (batches_.empty() || !list_) return true;
  const std::vector<CameraRecord*> selected = list_->SelectedRecords();
  return std::none_of(selected.begin(), selected.end(), [this](CameraRecord* r) { return r && list_->IsBusy(r); });
}

void COrvandelView::ShowBatchStateOf(CameraRecord* record) {
  if (!record || !list_ || batches_.empty()) return;
  const uint64_t mac = MacKey(*record);
  if (mac == 0) return;
  for (const std::unique_ptr<Batch>& batch : batches_)
    for (const auto& [camera, checking] : batch->unfinished) {
      if (MacKey(*camera) != mac) continue;
      list_->SetBusy(record, true);
      if (checking) {
        list_->SetResultText(record, QString::fromStdString(ResultText(*checking)));
        list_->SetCheckText(record, QString::fromUtf8(kCheckingText));
      }
      return;
    }
}

const uint8_t* COrvandelView::FirmwareBuffer() const {
  for (const std::unique_ptr<Batch>& batch : batches_)
    if (!batch->run->Plan().firmware.empty()) return batch->run->Plan().firmware.data();
  return nullptr;
}

uint32_t COrvandelView::FirmwareLength() const {
  for (const std::unique_ptr<Batch>& batch : batches_)
    if (!batch->run->Plan().firmware.empty()) return static_cast<uint32_t>(batch->run->Plan().firmware.size());
  return 0;
}

void COrvandelView::RebootSelected() {
  if (!ConfirmBatch(tr("Reboot selected cameras?\n[Total %1]"), tr("Reboot"))) return;
  StartBatch(list_->SelectedRecords(), Plan(CommandKind::Reboot));
}

void COrvandelView::SetTimeSelected() {
  if (!list_ || !frame_) return;
  const std::vector<CameraRecord*> selected = list_->SelectedRecords();
  // A camera belongs to one batch at a time.
  if (selected.empty() || RefuseBusy(selected)) return;
  CSetTimeDlg dialog(frame_, static_cast<int>(selected.size()));
  if (dialog.exec() != QDialog::Accepted) return;
  list_->ClearCommandResults();
  BatchPlan plan = Plan(CommandKind::SetTime);
  plan.time = dialog.Setting();
  StartBatch(list_->SelectedRecords(), std::move(plan));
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

bool COrvandelView::StartAddressPlan(const std::vector<CameraRecord*>& cameras, std::vector<AddressSetting> settings) {
  ORV_ASSERT(cameras.size() == settings.size(), "one setting for each camera of an address plan");
  if (!frame_ || !list_ || cameras.empty() || RefuseBusy(cameras)) return false;
  list_->ClearCommandResults();
  BatchPlan plan = Plan(CommandKind::SetIp);
  plan.addressing = Addressing::Static;  // each camera's own, in plan.settings
  plan.settings = std::move(settings);
  return StartBatch(cameras, std::move(plan));
}

void COrvandelView::UpdateSelectedFirmware() {
  const QString caption = tr("Update Firmware");
  if (!ConfirmBatch(tr("Update Firmware Will Take a few minutes.\nContinue?\n[Total %1]"), caption)) return;
  const QString path = FileDialog::GetOpenFileName(nullptr, tr("firmware files (*.dat *.bin)"));
  if (path.isEmpty()) return;
  // The image is read first: the confirmation shows its size and SHA-256.
  BatchPlan plan = Plan(CommandKind::FirmwareUpdate);
  if (!ReadFirmwareImage(QFile::encodeName(path).toStdString(), plan.firmware)) {
    MessageBox::Show(frame_, tr("Could not read firmware file"), tr("Firmware Update"));
    return;
  }
  if (!CFirmwareDlg::Ask(frame_, QFileInfo(path).fileName(), plan.firmware.size(),
                         QString::fromStdString(FirmwareImageSha256(plan.firmware)), plan.max_parallel,
                         plan.stop_after_failures))
    return;
  StartBatch(list_->SelectedRecords(), std::move(plan));
}

bool COrvandelView::QueueHttpCommands(const std::vector<CameraRecord*>& cameras, const std::string& path) {
  if (!frame_ || cameras.empty() || HttpCommandsRunning() || RefuseBusy(cameras)) return false;
  BatchPlan plan = Plan(CommandKind::HttpCommand);
  plan.http_path = path;
  return StartBatch(cameras, std::move(plan));
}

// ---- results ------------------------------------------------------------------------
// Each watcher call arrives here queued, on the UI thread. A batch's camera is shown on its
// row, or on the row of the same camera found again by a discovery since.

void COrvandelView::OnMoved(CameraRecord* camera, const AddressChange& change) {
  ORV_ASSERT_UI_THREAD();
  // The record is written here, on the UI thread that reads it (rows, configuration pane),
  // before the job's result is handled.
  if (!frame_ || frame_->IsShutDown() || !camera) return;
  CameraRecord* row = RowFor(camera);
  ApplyAddressChange(*camera, change);
  if (row && row != camera) ApplyAddressChange(*row, change);
}

void COrvandelView::OnCommandProgress(CameraRecord* camera, int percent) {
  ORV_ASSERT_UI_THREAD();
  if (!frame_ || frame_->IsShutDown() || !list_) return;
  // The bytes sent, instead of the marquee.
  if (CBCGPProgressCtrlEx* bar = list_->ProgressBarFor(RowFor(camera))) {
    bar->KillTimer1();
    bar->SetMarquee(false);
    bar->SetPos(percent);
  }
}

void COrvandelView::OnCheckStarted(uint64_t id, CameraRecord* camera, CommandResult result) {
  ORV_ASSERT_UI_THREAD();
  if (!frame_ || frame_->IsShutDown()) return;
  if (Batch* batch = FindBatch(id)) batch->unfinished[camera] = result;
  CameraRecord* row = RowFor(camera);
  if (!list_ || !row) return;
  // The command's own result shows at once; the bar runs on while the check waits.
  list_->SetResultText(row, QString::fromStdString(ResultText(result)));
  list_->SetCheckText(row, QString::fromUtf8(kCheckingText));
  if (CBCGPProgressCtrlEx* bar = list_->ProgressBarFor(row)) {
    bar->SetMarquee(true);
    bar->StartTimer1(ids::kTimerPeriodMs);
  }
}

void COrvandelView::OnCheckFinished(uint64_t id, CameraRecord* camera, const CheckResult& check) {
  ORV_ASSERT_UI_THREAD();
  if (!frame_ || frame_->IsShutDown() || !camera) return;
  CameraRecord* row = RowFor(camera);
  // Records are written here, on the UI thread; "Cmd Result" words the finding with the result.
  ApplyCheckResult(*camera, check);
  if (row && row != camera) ApplyCheckResult(*row, check);
  if (Batch* batch = FindBatch(id)) batch->findings[camera] = check;
  if (!list_ || !row) return;
  list_->SetCheckText(row, QString::fromStdString(check.text));
  // The check may have found the camera elsewhere, or with its new firmware.
  list_->UpdateCamera(row);
}

void COrvandelView::OnCommandStarted(uint64_t, CameraRecord* camera) {
  if (!frame_ || frame_->IsShutDown() || !list_) return;
  CameraRecord* row = RowFor(camera);
  if (!row) return;
  list_->SetBusy(row, true);
  // A row never painted has no bar yet; it gets one, shown while busy, when painted.
  if (CBCGPProgressCtrlEx* bar = list_->ProgressBarFor(row)) {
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
    case CommandKind::SetPassword:
      return tr("Change password");
    case CommandKind::SetTime:
      return tr("Set time");
  }
  return {};
}

void COrvandelView::OnCommandResult(CameraRecord* record, CommandResult result) {
  ORV_ASSERT_UI_THREAD();
  OnResult(0, record, result);
}

void COrvandelView::OnResult(uint64_t id, CameraRecord* camera, CommandResult result) {
  ORV_ASSERT_UI_THREAD();
  // After shutdown the records are gone; nothing of them may be touched.
  if (!frame_ || frame_->IsShutDown()) return;
  // A stray result (outside any batch) counts for nothing.
  Batch* batch = FindBatch(id);
  std::optional<CheckResult> check;
  if (batch) {
    batch->unfinished.erase(camera);
    if (const auto found = batch->findings.find(camera); found != batch->findings.end()) check = found->second;
  }
  CameraRecord* row = RowFor(camera);
  if (!list_ || !row) return;
  list_->SetBusy(row, false);
  if (CBCGPProgressCtrlEx* bar = list_->ProgressBarFor(row)) {
    bar->SetMarquee(false);
    bar->KillTimer1();
  }
  // The result says what the user asked for happened only when the check saw it.
  const CheckResult* seen = check ? &*check : nullptr;
  list_->SetResultText(row, QString::fromStdString(OutcomeText(result, seen)), !OutcomeAsAsked(result, seen));
  if (batch && batch->run->Plan().kind == CommandKind::SetIp && CommandSucceeded(result)) {
    // The row and the pane show what the camera was set to at once.
    list_->UpdateCamera(row);
    if (CConfigDlgBar* pane = frame_->ConfigPane()) pane->RefreshShownCamera(row);
  }
  list_->RefreshProgressBars();
}

COrvandelView::PlainBasicOffer COrvandelView::BasicRefusedOf(const BatchRun& run) const {
  PlainBasicOffer offer;
  offer.plan = run.Plan();
  for (size_t i = 0; i < run.Cameras().size(); ++i) {
    if (run.Outcome(i).result != CommandResult::kBasicRefused) continue;
    // As the list now holds the camera (a discovery since may have found it again).
    const CameraRecord* row = RowFor(run.Cameras()[i]);
    if (!row) continue;
    const std::string mac = FormatKnownMac(row->mac);
    offer.cameras.push_back({mac.empty() ? row->ip_address : mac, i, CameraWho(*row)});
  }
  return offer;
}

void COrvandelView::OfferPlainBasic(PlainBasicOffer offer) {
  if (offer.cameras.empty() || !frame_) return;
  constexpr size_t kMaxLines = 15;
  const size_t n = offer.cameras.size();
  QStringList who;
  for (size_t k = 0; k < n && k < kMaxLines; ++k) who << offer.cameras[k].who;
  if (n > kMaxLines) who << tr("and %1 more").arg(n - kMaxLines);
  const QString question =
      (n == 1 ? tr("1 camera accepts only Basic authentication over plain HTTP: anyone on the network can read the "
                   "password. Send it to this camera?")
              : tr("%1 cameras accept only Basic authentication over plain HTTP: anyone on the network can read the "
                   "password. Send it to these cameras?")
                    .arg(n)) +
      QStringLiteral("\n\n") + who.join(QLatin1Char('\n'));
  bool remember = false;
  if (!MessageBox::ShowWithCheck(frame_, question, BatchCaption(offer.plan.kind), MessageBox::kYesNoDefaultNo,
                                 MessageBox::kWarning, tr("Remember for these cameras"), remember))
    return;
  if (frame_->IsShutDown()) return;
  std::vector<std::string> keys;
  for (const PlainBasicOffer::Camera& camera : offer.cameras) keys.push_back(camera.key);
  frame_->AllowPlainBasic(keys, remember);
  // The command again, for those cameras alone, found in the list by the same key (the box
  // may have stood a while). A static IP update keeps each camera's own address: the k-th
  // camera of the first run still gets the first address plus k.
  const auto row_of = [&](const std::string& key) -> CameraRecord* {
    for (int row = 0; list_ && row < list_->RowCount(); ++row) {
      CameraRecord* record = list_->RecordAt(row);
      if (!record) continue;
      const std::string mac = FormatKnownMac(record->mac);
      if (mac.empty() ? record->ip_address == key : mac == key) return record;
    }
    return nullptr;
  };
  std::vector<CameraRecord*> rows;
  for (const PlainBasicOffer::Camera& camera : offer.cameras) {
    CameraRecord* row = row_of(camera.key);
    if (!row) continue;
    if (offer.plan.kind == CommandKind::SetIp && offer.plan.addressing == Addressing::Static) {
      BatchPlan one = offer.plan;
      one.first_address = offer.plan.first_address + static_cast<uint32_t>(camera.index);
      // An address plan's camera keeps its own settings.
      if (!offer.plan.settings.empty()) one.settings = {offer.plan.settings.at(camera.index)};
      StartBatch({row}, std::move(one));
    } else {
      rows.push_back(row);
    }
  }
  if (!rows.empty()) StartBatch(rows, std::move(offer.plan));
}

void COrvandelView::OnBatchEnded(uint64_t id, const BatchSummary& summary) {
  ORV_ASSERT_UI_THREAD();
  // A run stopped by the shutdown ends unseen.
  const auto it = std::find_if(batches_.begin(), batches_.end(), [id](const auto& b) { return b->id == id; });
  if (!frame_ || frame_->IsShutDown() || it == batches_.end()) return;
  // The run is over: its workers are past their last call, so joining them is quick. The
  // commands on its cameras are enabled again while the box shows.
  const ShortOfAsked short_of_asked = CamerasShortOfAsked(*(*it)->run);
  // New addresses: the list takes its order again. Results and findings, like new
  // addresses, are shown whole.
  if (summary.kind == CommandKind::SetIp && list_) list_->Sort(list_->SortColumn(), list_->SortAscending());
  if (list_) {
    list_->WidenCutColumns();
    list_->ShowColumn(kColumnCount - 1);  // "Cmd Result" whole, in view
  }
  const bool checked = (*it)->run->Plan().check;
  // The user's word on Basic over plain HTTP is asked once for the batch, before its box;
  // a run stopped by the user is not taken up again.
  PlainBasicOffer offer;
  // A password change's plan is wiped by then; its cameras had their word before it began.
  if (summary.basic_refused > 0 && !summary.cancelled && summary.kind != CommandKind::SetPassword)
    offer = BasicRefusedOf(*(*it)->run);
  const bool password_wave = password_change_ && (*it)->id == PasswordWaveBatch();
  if (password_wave) KeepNewPasswords(*(*it)->run);
  const size_t stop_after = (*it)->run->Plan().stop_after_failures;
  // The HTTP command's answers, in the order of the selection (they came as each camera
  // answered).
  QString answers;
  if (summary.kind == CommandKind::HttpCommand)
    for (size_t i = 0; i < (*it)->run->Cameras().size(); ++i)
      answers += QString::fromStdString((*it)->run->Outcome(i).log);
  batches_.erase(it);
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
  if (summary.stopped)
    text += tr("\n\nNo new upload after %1 failures: %2 cameras not started.").arg(stop_after).arg(summary.not_started);
  if (const std::string checks = CheckSummary(summary.checks); !checks.empty())
    text += tr("\n\nCheck: ") + CameraTextList(QString::fromStdString(checks));
  // The cameras' results stand; that the log missed them is said once, at the end.
  if (!summary.change_log_error.empty())
    text += tr("\n\nThe change log could not be written: %1").arg(QString::fromStdString(summary.change_log_error));
  // The HTTP command's answers are in its dialog before the box covers it.
  if (CHttpCmdDlg* dialog = frame_->HttpCommandDialog()) {
    if (summary.kind == CommandKind::HttpCommand) dialog->output_text = answers;
    dialog->RefreshFromData();
  }
  frame_->UpdateCommandStates();  // the commands and the status bar say the batch is over
  // Cameras that got nothing for a changed certificate key are said first: accepting their
  // new keys sends nothing by itself.
  frame_->ShowKeyRefusals();
  if (frame_->IsShutDown()) return;
  OfferPlainBasic(std::move(offer));
  if (frame_->IsShutDown()) return;
  if (password_wave) {
    PasswordWaveEnded(text, summary.cancelled);
    return;
  }
  MessageBox::Show(frame_, text, caption, MessageBox::kOk, MessageBox::kInformation);
}

}  // namespace orv
