#include "ui/CAdvDiscoveryDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <algorithm>

#include "ui/DialogUnits.h"
#include "ui/ResourceIds.h"

namespace orv {

namespace {
constexpr int kTemplateWidth = 137;
constexpr int kTemplateHeight = 86;

bool IsEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }
}  // namespace

CAdvDiscoveryDlg::CAdvDiscoveryDlg(QWidget* parent) : QDialog(parent) {
  using namespace orv::ids;
  setObjectName(ControlName(IDD_ADV_DISCOVERY));
  setWindowTitle(Text(kTextDiscoveryAdvanced));

  auto* group = new QGroupBox(tr("Discovery (Retry mode)"), this);
  group->setGeometry(Dlu(7, 3, 123, 76));
  full_info_ = new QCheckBox(tr("Discovery with full info."), this);
  full_info_->setObjectName(ControlName(IDC_ADV_FULL_INFO));
  full_info_->setGeometry(Dlu(17, 18, 107, 10));
  auto* label = new QLabel(tr("Retry count : "), this);
  label->setGeometry(Dlu(17, 36, 46, 8));
  retry_edit_ = new QLineEdit(this);
  retry_edit_->setObjectName(ControlName(IDC_ADV_RETRY_COUNT));
  retry_edit_->setGeometry(Dlu(68, 34, 52, 14));
  retry_edit_->setMaxLength(2);
  retry_edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
  label->setBuddy(retry_edit_);
  discovery_ = new QPushButton(tr("Discovery"), this);
  discovery_->setObjectName(ControlName(IDC_ADV_DISCOVERY));
  discovery_->setGeometry(Dlu(15, 58, 50, 14));
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setObjectName(ControlName(IDCANCEL));
  cancel_->setGeometry(Dlu(70, 58, 50, 14));
  // Enter starts the discovery wherever the focus is, even on "Cancel".
  for (QPushButton* button : {discovery_, cancel_}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  retry_edit_->setText(QStringLiteral("1"));
  connect(retry_edit_, &QLineEdit::textChanged, this, &CAdvDiscoveryDlg::OnRetryTextChanged);
  connect(discovery_, &QPushButton::clicked, this, &CAdvDiscoveryDlg::StartDiscovery);
  connect(cancel_, &QPushButton::clicked, this, &CAdvDiscoveryDlg::reject);

  const QRect size = Dlu(0, 0, kTemplateWidth, kTemplateHeight);
  resize(size.size());
}

CAdvDiscoveryDlg::~CAdvDiscoveryDlg() = default;

QRect CAdvDiscoveryDlg::Dlu(int x, int y, int w, int h) const {
  return orv::DialogUnitRect(QFontMetrics(font()), x, y, w, h);
}

int CAdvDiscoveryDlg::FullInfo() const { return full_info_->isChecked() ? 1 : 0; }

int CAdvDiscoveryDlg::RetryCount() const { return std::clamp(retry_edit_->text().toInt(), 1, 99); }

void CAdvDiscoveryDlg::SetChoice(int full_info, int retry_count) {
  full_info_->setChecked(full_info != 0);
  retry_edit_->setText(QString::number(std::clamp(retry_count, 1, 99)));
}

void CAdvDiscoveryDlg::OnRetryTextChanged(const QString& text) {
  if (text.isEmpty() || text.toInt() == 0) {
    retry_edit_->setText(QStringLiteral("1"));
    retry_edit_->selectAll();  // the next digit typed replaces it
  }
}

void CAdvDiscoveryDlg::StartDiscovery() {
  if (started_) return;  // Enter and the button in one go ask only once
  started_ = true;
  const int full_info = FullInfo();
  const int retry_count = RetryCount();
  Q_EMIT RetryDiscoveryRequested(full_info, retry_count);
  accept();
}

bool CAdvDiscoveryDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && IsEnter(static_cast<QKeyEvent*>(event))) {
    StartDiscovery();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CAdvDiscoveryDlg::keyPressEvent(QKeyEvent* event) {
  if (IsEnter(event)) {
    StartDiscovery();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace orv
