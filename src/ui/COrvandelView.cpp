#include "ui/COrvandelView.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "base/Ipv4.h"
#include "export/CameraColumns.h"
#include "ui/CBCGPProgressCtrlEx.h"
#include "ui/CBCGPRibbonStatusBarEx.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CConfigDlgBar.h"
#include "ui/CHttpCmdDlg.h"
#include "ui/CMainFrame.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"
#include "ui/UiMessenger.h"
#include "ui/UiThread.h"

namespace orv {

namespace {

// How often completion is judged again while the last result is in but the pool still
// reports busy (its last worker has not yet found the job list empty).
constexpr int kCompletionPollMs = 20;

const char kFirmwareNotice[] =
    "After the firmware is updated, an automatic rebooting will write the systems file. Please do not turn the "
    "camera off until the automatic rebooting has completed.\n\nIt normally takes about 2 minutes for the system "
    "to automatically reboot. If power shuts off during the system file writing process, please contact our "
    "technical support team.";

}  // namespace

CommandBatch COrvandelView::Batch(CommandKind kind) {
  CommandBatch batch;
  batch.kind = kind;
  batch.receiver = this;
  batch.cancel = frame_->JobCancelFlag();
  batch.check = frame_->ChecksEnabled();
  batch.check_limits.back_limit_ms = frame_->CheckLimitSeconds() * 1000;
  return batch;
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
  completion_timer_ = new QTimer(this);
  completion_timer_->setSingleShot(true);
  completion_timer_->setInterval(kCompletionPollMs);
  connect(completion_timer_, &QTimer::timeout, this, &COrvandelView::JudgeCompletion);
}

COrvandelView::~COrvandelView() = default;

void COrvandelView::ClearCameras() {
  if (list_) list_->DeleteAllRows();
  if (CBCGPRibbonStatusBarEx* bar = frame_ ? frame_->StatusBar() : nullptr) {
    bar->SetPaneText(ids::ID_PANE_TOTAL, QStringLiteral("Total : 0"));
    bar->SetPaneText(ids::ID_PANE_SELECTED, QStringLiteral("Selected : 0"));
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
    bar->SetPaneText(ids::ID_PANE_SELECTED, QStringLiteral("Selected : %1").arg(list_->SelectedCount()));
  const std::vector<CameraRecord*> selected = list_->SelectedRecords();
  // An empty selection leaves the pane showing the last camera.
  if (!selected.empty() && frame_->ConfigPane()) frame_->ConfigPane()->ShowCamera(selected.front());
}

// ---- batch commands -----------------------------------------------------------------

bool COrvandelView::ConfirmBatch(const QString& text, const QString& caption) {
  if (!list_ || !frame_) return false;
  // A new batch restarts the pool, which would drop the jobs of one still running and
  // leave its results uncounted: the commands are disabled meanwhile, and refused here.
  if (!frame_->IsCommandPoolIdle()) return false;
  list_->ClearCommandResults();
  const int n = list_->SelectedCount();
  if (n == 0) return false;
  return MessageBox::Show(frame_, text.arg(n), caption, MessageBox::kOkCancel, MessageBox::kNoIcon);
}

bool COrvandelView::QueueBatch(const std::vector<CameraRecord*>& cameras, const CommandBatch& batch) {
  ORV_ASSERT_UI_THREAD();
  std::vector<std::unique_ptr<CommandJob>> jobs = MakeCommandJobs(cameras, batch);
  if (jobs.empty()) return false;
  frame_->batch_kind = batch.kind;
  if (!frame_->CommandPool().StartPool()) {
    frame_->batch_kind.reset();
    return false;
  }
  check_counts_ = {};
  // Counted before the first job is queued: no result may arrive ahead of its count.
  outstanding_.fetch_add(static_cast<int32_t>(jobs.size()));
  for (std::unique_ptr<CommandJob>& job : jobs) frame_->CommandPool().QueueJob(&RunCommandJob, std::move(job));
  if (list_) {
    // The results come in "Cmd Result": it must be in sight.
    list_->ShowColumn(kColumnCount - 1);
    list_->RefreshProgressBars();
  }
  return true;
}

void COrvandelView::RebootSelected() {
  if (!ConfirmBatch(QStringLiteral("Reboot selected cameras?\n[Total %1]"), QStringLiteral("Reboot"))) return;
  QueueBatch(list_->SelectedRecords(), Batch(CommandKind::Reboot));
}

void COrvandelView::ResetSelected() {
  if (!ConfirmBatch(QStringLiteral("Reset selected cameras?\n[Total %1]"), QStringLiteral("Factory default(Reset)")))
    return;
  QueueBatch(list_->SelectedRecords(), Batch(CommandKind::FactoryReset));
}

void COrvandelView::UpdateSelectedIp(int mode, const QString& ip_text, const QString& mask_text,
                                     const QString& gateway_text) {
  CommandBatch batch = Batch(CommandKind::SetIp);
  batch.addressing = mode == 0 ? Addressing::Apipa : mode == 1 ? Addressing::Dhcp : Addressing::Static;
  batch.first_address = NetToHost(ParseDottedNet(ip_text.toUtf8().toStdString()));
  batch.mask = ParseDottedNet(mask_text.toUtf8().toStdString());
  batch.gateway = ParseDottedNet(gateway_text.toUtf8().toStdString());
  QString question = QStringLiteral("Update IP selected cameras?\n[Total %1]");
  if (batch.addressing == Addressing::Static && list_ && list_->SelectedCount() > 0) {
    // Settings that no camera could work with are refused before anything is sent.
    const auto count = static_cast<uint32_t>(list_->SelectedCount());
    const uint32_t mask = NetToHost(batch.mask);
    const uint32_t gateway = NetToHost(batch.gateway);
    const IpPlanCheck check = CheckStaticIpPlan(batch.first_address, count, mask, gateway);
    if (check.field != IpField::kNone) {
      MessageBox::Show(frame_, QString::fromStdString(check.reason), QStringLiteral("Update IP"), MessageBox::kOk,
                       MessageBox::kWarning);
      return;
    }
    question +=
        QLatin1Char('\n') + QString::fromStdString(DescribeStaticIpPlan(batch.first_address, count, mask, gateway));
  }
  if (!ConfirmBatch(question, QStringLiteral("Update IP"))) return;
  QueueBatch(list_->SelectedRecords(), batch);
}

void COrvandelView::UpdateSelectedFirmware() {
  const QString caption = QStringLiteral("Update Firmware");
  if (!ConfirmBatch(QStringLiteral("Update Firmware Will Take a few minutes.\nContinue?\n[Total %1]"), caption)) return;
  const QString path = FileDialog::GetOpenFileName(nullptr, QStringLiteral("firmware files (*.dat *.bin)"));
  if (path.isEmpty()) return;
  const QString second = QStringLiteral("Selected '%1' file\n").arg(QFileInfo(path).fileName()) +
                         QStringLiteral("Update Firmware Will Take a few minutes.\r\n\r\nContinue?");
  if (!MessageBox::Show(frame_, second, caption, MessageBox::kOkCancel, MessageBox::kNoIcon)) return;
  if (!ReadFirmwareFile(path)) {
    MessageBox::Show(frame_, QStringLiteral("Could not read firmware file"), QStringLiteral("Firmware Update"));
    return;
  }
  CommandBatch batch = Batch(CommandKind::FirmwareUpdate);
  batch.data = firmware_.get();
  batch.data_length = static_cast<int32_t>(firmware_length_);
  QueueBatch(list_->SelectedRecords(), batch);
}

void COrvandelView::FreeFirmwareBuffer() {
  firmware_.reset();
  firmware_length_ = 0;
}

bool COrvandelView::ReadFirmwareFile(const QString& path) {
  FreeFirmwareBuffer();
  // Non-blocking: a FIFO chosen in the dialog must not hang the window in open().
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = false;
  struct stat info {};
  // A job carries the image length as a signed 32-bit count: a larger file cannot be sent
  // whole, and cutting it to its low bits would upload a damaged image.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= INT32_MAX) {
    const auto length = static_cast<uint32_t>(info.st_size);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[length]());
    size_t got = 0;
    while (got < length) {
      const ssize_t n = ::read(fd, buffer.get() + got, length - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got == length) {
      firmware_ = std::move(buffer);
      firmware_length_ = length;
      ok = true;
    }
  }
  ::close(fd);
  return ok;
}

bool COrvandelView::QueueHttpCommands(const std::vector<CameraRecord*>& cameras, const std::string& path,
                                      CommandLogReceiver* log_receiver) {
  if (!frame_ || cameras.empty() || !frame_->IsCommandPoolIdle()) return false;
  CommandBatch batch = Batch(CommandKind::HttpCommand);
  batch.data = path.c_str();
  batch.data_length = static_cast<int32_t>(path.size());
  batch.log_receiver = log_receiver;
  return QueueBatch(cameras, batch);
}

// ---- results ------------------------------------------------------------------------

void COrvandelView::CommandStarted(CameraRecord* camera) {
  QPointer<COrvandelView> self(this);
  frame_->Messenger()->Post([self, camera] {
    if (self) self->OnCommandStarted(camera);
  });
}

void COrvandelView::CommandFinished(CameraRecord* camera, int result) {
  QPointer<COrvandelView> self(this);
  frame_->Messenger()->Post([self, camera, result] {
    if (self) self->OnCommandResult(camera, result);
  });
}

void COrvandelView::CommandProgress(CameraRecord* camera, int percent) {
  QPointer<COrvandelView> self(this);
  frame_->Messenger()->Post([self, camera, percent] {
    if (self) self->OnCommandProgress(camera, percent);
  });
}

void COrvandelView::CheckStarted(CameraRecord* camera, int result) {
  QPointer<COrvandelView> self(this);
  frame_->Messenger()->Post([self, camera, result] {
    if (self) self->OnCheckStarted(camera, result);
  });
}

void COrvandelView::CheckFinished(CameraRecord* camera, CheckResult check) {
  QPointer<COrvandelView> self(this);
  frame_->Messenger()->Post([self, camera, check = std::move(check)] {
    if (self) self->OnCheckFinished(camera, check);
  });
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

void COrvandelView::OnCheckStarted(CameraRecord* camera, int result) {
  ORV_ASSERT_UI_THREAD();
  if (!frame_ || frame_->IsShutDown() || !list_ || list_->RowOf(camera) < 0) return;
  // The command's own result shows at once; the bar runs on while the check waits.
  const CommandKind kind = frame_->batch_kind.value_or(CommandKind::Reboot);
  list_->SetResultText(camera, QString::fromStdString(ResultText(kind, result)));
  list_->SetCheckText(camera, QStringLiteral("checking\u2026"));
  if (CBCGPProgressCtrlEx* bar = list_->ProgressBarFor(camera)) {
    bar->SetMarquee(true);
    bar->StartTimer1(ids::kTimerPeriodMs);
  }
}

void COrvandelView::OnCheckFinished(CameraRecord* camera, const CheckResult& check) {
  ORV_ASSERT_UI_THREAD();
  if (!frame_ || frame_->IsShutDown()) return;
  ++check_counts_[static_cast<size_t>(check.outcome)];
  if (camera) ApplyCheckResult(*camera, check);  // records are written here, on the UI thread
  if (!list_ || list_->RowOf(camera) < 0) return;
  list_->SetCheckText(camera, QString::fromStdString(check.text));
  // The check may have found the camera elsewhere, or with its new firmware.
  list_->UpdateCamera(camera);
}

void COrvandelView::AddressChanged(CameraRecord* camera, AddressChange change) {
  QPointer<COrvandelView> self(this);
  // The record is written here, on the UI thread that reads it (rows, configuration pane),
  // before the job's result is handled.
  frame_->Messenger()->Post([self, camera, change] {
    if (self && self->frame_ && !self->frame_->IsShutDown()) ApplyAddressChange(*camera, change);
  });
}

void COrvandelView::OnCommandStarted(CameraRecord* camera) {
  if (!frame_ || frame_->IsShutDown() || !list_) return;
  // A row never painted has no bar yet; it gets one, shown from `busy`, when painted.
  if (CBCGPProgressCtrlEx* bar = list_->ProgressBarFor(camera)) {
    bar->SetMarquee(true);
    bar->StartTimer1(ids::kTimerPeriodMs);
  }
  list_->RefreshProgressBars();
}

QString COrvandelView::BatchCaption(CommandKind kind) {
  switch (kind) {
    case CommandKind::FirmwareUpdate:
      return QStringLiteral("Firmware Update");
    case CommandKind::Reboot:
      return QStringLiteral("Reboot");
    case CommandKind::FactoryReset:
      return QStringLiteral("Factory default(Reset)");
    case CommandKind::SetIp:
      return QStringLiteral("Update IP");
    case CommandKind::HttpCommand:
      return QStringLiteral("HTTP Command");
  }
  return {};
}

void COrvandelView::OnCommandResult(CameraRecord* record, int result) {
  ORV_ASSERT_UI_THREAD();
  // After shutdown the records are gone; nothing of them may be touched.
  if (!frame_ || frame_->IsShutDown()) return;
  // A stray result (no job of ours outstanding) must not drive the count below zero, or
  // no later batch could ever complete.
  int32_t count = outstanding_.load();
  while (count > 0 && !outstanding_.compare_exchange_weak(count, count - 1)) {
  }
  if (record) {
    // Records live until the next discovery, which waits for every result: still valid.
    record->busy.store(0);
    if (list_) {
      if (CBCGPProgressCtrlEx* bar = list_->ProgressBarFor(record)) {
        bar->SetMarquee(false);
        bar->KillTimer1();
      }
    }
  }
  const std::optional<CommandKind> kind = frame_->batch_kind;
  if (list_ && record && list_->RowOf(record) >= 0) {
    // A stray result, outside any batch, reads as a plain command's.
    list_->SetResultText(record, QString::fromStdString(ResultText(kind.value_or(CommandKind::Reboot), result)));
    if (kind == CommandKind::SetIp && CommandSucceeded(CommandKind::SetIp, result)) list_->UpdateCamera(record);
    list_->RefreshProgressBars();
  }
  JudgeCompletion();
}

void COrvandelView::JudgeCompletion() {
  if (!frame_ || frame_->IsShutDown()) return;
  if (outstanding_.load() != 0) return;
  if (!frame_->CommandPool().IsPoolIdle()) {
    // The last result came before the last worker went idle: look again shortly, so the
    // summary is neither lost nor shown twice.
    if (frame_->batch_kind && !completion_timer_->isActive()) completion_timer_->start();
    return;
  }
  completion_timer_->stop();
  const std::optional<CommandKind> kind = frame_->batch_kind;
  frame_->batch_kind.reset();
  if (!kind) return;
  const QString caption = BatchCaption(*kind);
  FreeFirmwareBuffer();
  QString text = kind == CommandKind::FirmwareUpdate ? QString::fromUtf8(kFirmwareNotice) : QStringLiteral("Completed");
  if (const std::string checks = CheckSummary(check_counts_); !checks.empty())
    text += QStringLiteral("\n\nCheck: ") + QString::fromStdString(checks);
  check_counts_ = {};
  MessageBox::Show(frame_, text, caption, MessageBox::kOk, MessageBox::kInformation);
  if (CHttpCmdDlg* dialog = frame_->HttpCommandDialog()) dialog->RefreshFromData();
}

}  // namespace orv
