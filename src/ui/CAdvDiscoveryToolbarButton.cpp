#include "ui/CAdvDiscoveryToolbarButton.h"

#include <QAction>
#include <QHBoxLayout>
#include <QStyle>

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
  const QString text = action_ ? action_->text() : QString::fromUtf8(orv::ids::kTextDiscoveryAdvanced);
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

void CAdvDiscoveryToolbarButton::OpenPopup() {
  if (popup_) {
    popup_->raise();
    popup_->activateWindow();
    return;
  }
  // A fresh dialog each time: full info clear, retry count 1.
  auto* popup = new CAdvDiscoveryDlg(this);
  popup->setWindowFlags(Qt::Popup);
  connect(popup, &CAdvDiscoveryDlg::RetryDiscoveryRequested, this,
          &CAdvDiscoveryToolbarButton::RetryDiscoveryRequested);
  connect(popup, &QDialog::finished, popup, &QObject::deleteLater);
  popup_ = popup;
  popup->move(edit_->mapToGlobal(QPoint(0, edit_->height())));
  popup->show();
  popup->RetryEdit()->setFocus(Qt::PopupFocusReason);
  popup->RetryEdit()->selectAll();
}

}  // namespace orv
