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

#include "discovery/Ipv4.h"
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

namespace orv {

namespace {

// How often completion is judged again while the last result is in but the pool still
// reports busy (its last worker has not yet found the job list empty).
constexpr int kCompletionPollMs = 20;
constexpr int kResultColumnIndex = kColumnCount - 1;  // "Cmd Result"

const char kFirmwareNotice[] =
    "After the firmware is updated, an automatic rebooting will write the systems file. Please do not turn the "
    "camera off until the automatic rebooting has completed.\n\nIt normally takes about 2 minutes for the system "
    "to automatically reboot. If power shuts off during the system file writing process, please contact our "
    "technical support team.";

}  // namespace

struct COrvandelView::JobFill {
  const void* data = nullptr;
  int32_t data_length = 0;
  bool set_ip = false;
  int32_t addressing_code = 0;
  uint32_t address_host = 0;  // the first camera's; the k-th gets + k
  uint32_t mask = 0;
  uint32_t gateway = 0;
};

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

void COrvandelView::QueueBatch(int kind, const JobFill& fill) {
  const std::vector<CameraRecord*> selected = list_->SelectedRecords();
  if (selected.empty()) return;
  frame_->batch_kind = kind;
  if (!frame_->CommandPool().StartPool()) {
    frame_->batch_kind = BATCH_NONE;
    return;
  }
  uint32_t k = 0;
  for (CameraRecord* record : selected) {
    if (!record) continue;
    outstanding_.fetch_add(1);
    auto job = std::make_unique<CommandJob>();
    job->window = this;
    job->message = kMsgCommandResult;
    job->cancel = frame_->JobCancelFlag();
    job->kind = kind;
    job->camera = record;
    job->data = fill.data;
    job->data_length = fill.data_length;
    if (fill.set_ip) {
      job->addressing_code = fill.addressing_code;
      job->new_address = HostToNet(fill.address_host + k);  // wraps at 2^32
      job->new_mask = fill.mask;
      job->new_gateway = fill.gateway;
    }
    ++k;
    frame_->CommandPool().QueueJob(&RunCommandJob, std::move(job));
  }
  // The results come in "Cmd Result": it must be in sight.
  list_->ShowColumn(kResultColumnIndex);
  list_->RefreshProgressBars();
}

void COrvandelView::RebootSelected() {
  if (!ConfirmBatch(QStringLiteral("Reboot selected cameras?\n[Total %1]"), QStringLiteral("Reboot"))) return;
  QueueBatch(CMD_REBOOT, JobFill{});
}

void COrvandelView::ResetSelected() {
  if (!ConfirmBatch(QStringLiteral("Reset selected cameras?\n[Total %1]"), QStringLiteral("Factory default(Reset)")))
    return;
  QueueBatch(CMD_FACTORY_RESET, JobFill{});
}

void COrvandelView::UpdateSelectedIp(int mode, const QString& ip_text, const QString& mask_text,
                                     const QString& gateway_text) {
  JobFill fill;
  fill.set_ip = true;
  switch (mode) {
    case 0:
      fill.addressing_code = 4;
      break;
    case 1:
      fill.addressing_code = 2;
      break;
    default:
      fill.addressing_code = 1;
      break;
  }
  fill.address_host = NetToHost(ParseDottedNet(ip_text.toUtf8().toStdString()));
  fill.mask = ParseDottedNet(mask_text.toUtf8().toStdString());
  fill.gateway = ParseDottedNet(gateway_text.toUtf8().toStdString());
  QString question = QStringLiteral("Update IP selected cameras?\n[Total %1]");
  if (fill.addressing_code == 1 && list_ && list_->SelectedCount() > 0) {
    // Settings that no camera could work with are refused before anything is sent.
    const auto count = static_cast<uint32_t>(list_->SelectedCount());
    const IpPlanCheck check = CheckStaticIpPlan(fill.address_host, count, NetToHost(fill.mask), NetToHost(fill.gateway));
    if (check.field != IpField::kNone) {
      MessageBox::Show(frame_, QString::fromStdString(check.reason), QStringLiteral("Update IP"), MessageBox::kOk,
                       MessageBox::kWarning);
      return;
    }
    question += QLatin1Char('\n') + QString::fromStdString(DescribeStaticIpPlan(
                                        fill.address_host, count, NetToHost(fill.mask), NetToHost(fill.gateway)));
  }
  if (!ConfirmBatch(question, QStringLiteral("Update IP"))) return;
  QueueBatch(CMD_SET_IP, fill);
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
  JobFill fill;
  fill.data = firmware_.get();
  fill.data_length = static_cast<int32_t>(firmware_length_);
  QueueBatch(CMD_FIRMWARE_UPDATE, fill);
}

void COrvandelView::FreeFirmwareBuffer() {
  firmware_.reset();
  firmware_length_ = 0;
}

bool COrvandelView::ReadFirmwareFile(const QString& path) {
  FreeFirmwareBuffer();
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = false;
  struct stat info {};
  // A job carries the image length as a signed 32-bit count: a larger file cannot be sent
  // whole, and cutting it to its low bits would upload a damaged image.
  if (::fstat(fd, &info) == 0 && info.st_size > 0 && info.st_size <= INT32_MAX) {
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
                                      CommandLogReceiver* log_window) {
  if (!frame_ || cameras.empty() || !frame_->IsCommandPoolIdle()) return false;
  frame_->batch_kind = BATCH_HTTP_COMMAND;
  if (!frame_->CommandPool().StartPool()) {
    frame_->batch_kind = BATCH_NONE;
    return false;
  }
  for (CameraRecord* camera : cameras) {
    if (!camera) continue;
    outstanding_.fetch_add(1);
    auto job = std::make_unique<CommandJob>();
    job->window = this;
    job->message = kMsgCommandResult;
    job->cancel = frame_->JobCancelFlag();
    job->kind = CMD_HTTP_COMMAND;
    job->camera = camera;
    job->data = path.c_str();
    job->data_length = static_cast<int32_t>(path.size());
    job->log_window = log_window;
    frame_->CommandPool().QueueJob(&RunCommandJob, std::move(job));
  }
  if (list_) {
    list_->ShowColumn(kResultColumnIndex);
    list_->RefreshProgressBars();
  }
  return true;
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

void COrvandelView::OnCommandStarted(CameraRecord* camera) {
  if (!frame_ || frame_->IsShutDown() || !list_) return;
  // A row never painted has no bar yet; it gets one, shown from `busy`, when painted.
  if (CBCGPProgressCtrlEx* bar = list_->ProgressBarFor(camera)) {
    bar->SetMarquee(true);
    bar->StartTimer1(ids::kTimerPeriodMs);
  }
  list_->RefreshProgressBars();
}

QString COrvandelView::StatusText(intptr_t result) {
  if (result == 1) return QStringLiteral("FAIL");
  if (result == 200) return QStringLiteral("HTTP Status OK") + QStringLiteral(" (%1)").arg(result);
  return QStringLiteral("Not Available");
}

QString COrvandelView::BatchCaption(int kind) {
  switch (kind) {
    case BATCH_FIRMWARE_UPDATE:
      return QStringLiteral("Firmware Update");
    case BATCH_REBOOT:
      return QStringLiteral("Reboot");
    case BATCH_FACTORY_RESET:
      return QStringLiteral("Factory default(Reset)");
    case BATCH_IP_UPDATE:
      return QStringLiteral("Update IP");
    case BATCH_HTTP_COMMAND:
      return QStringLiteral("HTTP Command");
    default:
      return {};
  }
}

intptr_t COrvandelView::OnCommandResult(CameraRecord* record, intptr_t result) {
  // After shutdown the records are gone; nothing of them may be touched.
  if (!frame_ || frame_->IsShutDown()) return 0;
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
  const int kind = frame_->batch_kind;
  if (list_ && record && list_->RowOf(record) >= 0) {
    const QString text =
        kind == BATCH_HTTP_COMMAND ? StatusText(result) : (result ? QStringLiteral("Success") : QStringLiteral("Fail"));
    list_->SetResultText(record, text);
    if (kind == BATCH_IP_UPDATE && result) list_->UpdateCamera(record);
    list_->RefreshProgressBars();
  }
  JudgeCompletion();
  return 0;
}

void COrvandelView::JudgeCompletion() {
  if (!frame_ || frame_->IsShutDown()) return;
  if (outstanding_.load() != 0) return;
  if (!frame_->CommandPool().IsPoolIdle()) {
    // The last result came before the last worker went idle: look again shortly, so the
    // summary is neither lost nor shown twice.
    if (frame_->batch_kind != BATCH_NONE && !completion_timer_->isActive()) completion_timer_->start();
    return;
  }
  completion_timer_->stop();
  const int kind = frame_->batch_kind;
  const QString caption = BatchCaption(kind);
  frame_->batch_kind = BATCH_NONE;
  if (caption.isEmpty()) return;
  FreeFirmwareBuffer();
  const QString text = kind == BATCH_FIRMWARE_UPDATE ? QString::fromUtf8(kFirmwareNotice) : QStringLiteral("Completed");
  MessageBox::Show(frame_, text, caption, MessageBox::kOk, MessageBox::kInformation);
  if (CHttpCmdDlg* dialog = frame_->HttpCommandDialog()) dialog->RefreshFromData();
}

}  // namespace orv
