#include "ui/CAdvDiscoveryToolbarButton.h"

#include <QAction>
#include <QHBoxLayout>
#include <QStyle>
#include <algorithm>

#include "ui/CAdvDiscoveryDlg.h"
#include "ui/CBCGPEditEx.h"
#include "ui/ResourceIds.h"

namespace orv {

namespace {
constexpr int kEditHeight = 33;
constexpr int kEditLeft = 2;
constexpr int kEditWidth = 72;
}  // namespace

CAdvDiscoveryToolbarButton::CAdvDiscoveryToolbarButton(QAction* command_action, QWidget* parent)
    : QWidget(parent), action_(command_action) {
  setObjectName(orv::ids::ControlName(orv::ids::ID_ADV_DISCOVERY_BUTTON));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kEditLeft, 0, 0, 0);
  layout->setSpacing(0);
  edit_ = new CBCGPEditEx(this);
  edit_->setReadOnly(true);
  edit_->setFixedSize(kEditWidth, kEditHeight);
  edit_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(edit_, 0, Qt::AlignVCenter);
  drop_down_ = edit_->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  drop_down_->setObjectName(QStringLiteral("dropDown"));
  connect(drop_down_, &QAction::triggered, this, &CAdvDiscoveryToolbarButton::OpenPopup);
  if (action_) {
    connect(action_.data(), &QAction::changed, this, &CAdvDiscoveryToolbarButton::SyncWithAction);
  }
  SyncWithAction();
}

CAdvDiscoveryToolbarButton::~CAdvDiscoveryToolbarButton() {
  if (popup_) delete popup_.data();
}

void CAdvDiscoveryToolbarButton::SyncWithAction() {
  const QString text = action_ ? action_->text() : orv::ids::Text(orv::ids::kTextDiscoveryAdvanced);
  setToolTip(action_ && !action_->toolTip().isEmpty() ? action_->toolTip() : text);
  edit_->setToolTip(toolTip());
  edit_->setAccessibleName(text);
  if (action_) {
    setEnabled(action_->isEnabled());
    if (!action_->icon().isNull()) {
      if (edit_->actions().size() < 2) {
        edit_->addAction(action_->icon(), QLineEdit::LeadingPosition);
      }
    }
  }
}

QSize CAdvDiscoveryToolbarButton::sizeHint() const { return QSize(kEditLeft + kEditWidth, kEditHeight); }

void CAdvDiscoveryToolbarButton::SetLastChoice(int full_info, int retry_count) {
  last_full_info_ = full_info != 0 ? 1 : 0;
  last_retry_count_ = std::clamp(retry_count, 1, 99);
}

void CAdvDiscoveryToolbarButton::OpenPopup() {
  if (popup_) {
    popup_->raise();
    popup_->activateWindow();
    return;
  }
  // A fresh dialog each time, with the last choice that started a discovery.
  auto* popup = new CAdvDiscoveryDlg(this);
  popup->setWindowFlags(Qt::Popup);
  popup->SetChoice(last_full_info_, last_retry_count_);
  connect(popup, &CAdvDiscoveryDlg::RetryDiscoveryRequested, this, [this](int full_info, int retry_count) {
    SetLastChoice(full_info, retry_count);
    Q_EMIT RetryDiscoveryRequested(full_info, retry_count);
  });
  connect(popup, &QDialog::finished, popup, &QObject::deleteLater);
  popup_ = popup;
  popup->move(edit_->mapToGlobal(QPoint(0, edit_->height())));
  popup->show();
  popup->RetryEdit()->setFocus(Qt::PopupFocusReason);
  popup->RetryEdit()->selectAll();
}

}  // namespace orv
