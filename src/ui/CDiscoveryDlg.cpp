#include "ui/CDiscoveryDlg.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimerEvent>

#include "discovery/DiscoveryEngine.h"
#include "ui/CBCGPProgressCtrlEx.h"
#include "ui/DialogUnits.h"
#include "ui/ResourceIds.h"

namespace orv {

namespace {
constexpr int kProgressTemplateWidth = 247;  // dialog units: the controls' right edge plus the margin
constexpr int kProgressTemplateHeight = 99;  // bottom of the Cancel button plus the margin
constexpr int kBannerInset = 10;
}  // namespace

CDiscoveryDlg::CDiscoveryDlg(const QString& title, orv::DiscoveryEngine* engine, const QPixmap& banner, int full_info,
                             int retry_count, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      engine_(engine),
      banner_(banner),
      full_info_(full_info),
      retry_count_(retry_count) {
  using namespace orv::ids;
  setObjectName(ControlName(IDD_DISCOVERY));
  setModal(true);
  setWindowTitle(title);

  const int banner_height = BannerHeight();
  auto place = [this, banner_height](QWidget* widget, const ControlId& id, int x, int y, int w, int h) {
    widget->setObjectName(ControlName(id));
    widget->setGeometry(Dlu(x, y, w, h).translated(0, banner_height));
  };

  message_ = new QLabel(this);
  place(message_, IDC_DISC_MESSAGE, 7, 7, 233, 17);
  progress_ = new CBCGPProgressCtrlEx(this);
  // Hiding the percentage: the bar reaches to where the label ended.
  place(progress_, IDC_DISC_PROGRESS, 7, 31, 217 + 23 - 7, 10);
  percent_ = new QLabel(QStringLiteral("100 %"), this);
  place(percent_, IDC_DISC_PERCENT, 217, 31, 23, 8);
  percent_->hide();
  message2_ = new QLabel(this);
  place(message2_, IDC_DISC_MESSAGE2, 7, 48, 233, 17);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  place(line, IDC_DISC_LINE, 7, 70, 233, 1);
  // A long run (up to 99 passes) can be ended by the user; what was found stays listed.
  stop_ = new QPushButton(tr("Stop"), this);
  place(stop_, IDC_DISC_CANCEL, 190, 78, 50, 14);
  stop_->setAutoDefault(false);
  connect(stop_, &QPushButton::clicked, this, &CDiscoveryDlg::Stop);

  progress_->SetRange32(0, 100);
  progress_->SetStep(2);
  progress_->SetPos(0);
  progress_->SetMarquee(true);

  const QRect size = Dlu(0, 0, kProgressTemplateWidth, kProgressTemplateHeight);
  setFixedSize(std::max(size.width(), banner_.isNull() ? 0 : int(banner_.deviceIndependentSize().width())),
               size.height() + banner_height);

  poll_timer_.start(kTimerPeriodMs, this);
}

CDiscoveryDlg::~CDiscoveryDlg() { poll_timer_.stop(); }

QRect CDiscoveryDlg::Dlu(int x, int y, int w, int h) const {
  return orv::DialogUnitRect(QFontMetrics(font()), x, y, w, h);
}

int CDiscoveryDlg::BannerHeight() const {
  return banner_.isNull() ? 0 : static_cast<int>(banner_.deviceIndependentSize().height());
}

QString CDiscoveryDlg::BannerText() const {
  return full_info_ != 0 ? tr("Request firmware version info to '%1'").arg(current_camera_)
                         : tr("Found '%1'").arg(current_camera_);
}

void CDiscoveryDlg::SetCurrentCameraText(const QString& text) {
  current_camera_ = text;
  const int height = BannerHeight();
  if (height > 0 && isVisible()) repaint(0, 0, width(), height);
}

void CDiscoveryDlg::SetSecondLine(const QString& text) {
  if (!stopping_) message2_->setText(text);  // "Stopping..." stays until the end
}

QString CDiscoveryDlg::SecondLine() const { return message2_->text(); }

void CDiscoveryDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  const int height = BannerHeight();
  if (height <= 0) return;
  // Through an off-screen buffer, so the strip never flickers between camera texts.
  const qreal ratio = devicePixelRatioF();
  QPixmap buffer(QSize(width(), height) * ratio);
  buffer.setDevicePixelRatio(ratio);
  buffer.fill(palette().color(QPalette::Window));
  {
    QPainter painter(&buffer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QPointF(0, 0), banner_);
    painter.setPen(Qt::white);
    painter.setFont(font());
    const QRect text_rect(kBannerInset, 0, width() - 2 * kBannerInset, height);
    painter.drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, BannerText());
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, buffer);
}

void CDiscoveryDlg::timerEvent(QTimerEvent* event) {
  if (event->timerId() != poll_timer_.timerId()) {
    QDialog::timerEvent(event);
    return;
  }
  if (engine_ != nullptr && engine_->IsDiscoveryBusy()) return;
  Q_EMIT DiscoveryOver();
  poll_timer_.stop();
  finishing_ = true;
  accept();
}

void CDiscoveryDlg::Stop() {
  if (stopping_ || finishing_) return;
  stopping_ = true;
  stop_->setEnabled(false);
  message2_->setText(tr("Stopping..."));
  if (engine_ != nullptr) engine_->RequestStop();
}

void CDiscoveryDlg::reject() {
  // The dialog ends with the discovery; what the user asks for is that it ends now.
  Stop();
}

void CDiscoveryDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Stop();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CDiscoveryDlg::closeEvent(QCloseEvent* event) {
  if (finishing_) {
    QDialog::closeEvent(event);
  } else {
    Stop();
    event->ignore();
  }
}

}  // namespace orv
