#include "ui/CChangePasswordDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ops/NewPasswords.h"

namespace orv {

CChangePasswordDlg::CChangePasswordDlg(QWidget* owner, int cameras, const QString& user, const QString& store_problem)
    : QDialog(owner) {
  setObjectName(QStringLiteral("CChangePasswordDlg"));
  setWindowTitle(tr("Change password"));
  auto* layout = new QVBoxLayout(this);
  auto* intro =
      new QLabel(cameras == 1 ? tr("A new password for this camera account on the selected camera.")
                              : tr("A new password for this camera account on the %1 selected cameras.").arg(cameras),
                 this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* form = new QFormLayout;
  user_edit_ = new QLineEdit(user, this);
  user_edit_->setObjectName(QStringLiteral("user"));
  form->addRow(tr("User name:"), user_edit_);
  layout->addLayout(form);

  one_password_ = new QRadioButton(tr("One new password for all cameras"), this);
  one_password_->setObjectName(QStringLiteral("onePassword"));
  one_password_->setChecked(true);
  layout->addWidget(one_password_);
  auto* typed = new QFormLayout;
  typed->setContentsMargins(24, 0, 0, 0);
  password_edit_ = new QLineEdit(this);
  password_edit_->setObjectName(QStringLiteral("newPassword"));
  password_edit_->setEchoMode(QLineEdit::Password);
  confirm_edit_ = new QLineEdit(this);
  confirm_edit_->setObjectName(QStringLiteral("confirmPassword"));
  confirm_edit_->setEchoMode(QLineEdit::Password);
  typed->addRow(tr("New password:"), password_edit_);
  typed->addRow(tr("Again:"), confirm_edit_);
  layout->addLayout(typed);
  generate_ = new QRadioButton(tr("A strong generated password for each camera"), this);
  generate_->setObjectName(QStringLiteral("generatePasswords"));
  generate_->setToolTip(tr("%1 letters and digits from the system's random generator, shown once at the end")
                            .arg(kGeneratedPasswordLength));
  layout->addWidget(generate_);

  auto* waves = new QHBoxLayout;
  auto* first_label = new QLabel(tr("Try on the first"), this);
  first_cameras_ = new QSpinBox(this);
  first_cameras_->setObjectName(QStringLiteral("firstCameras"));
  first_cameras_->setRange(0, 9999);
  first_cameras_->setValue(0);
  first_cameras_->setSpecialValueText(tr("0 (all at once)"));
  first_label->setBuddy(first_cameras_);
  waves->addWidget(first_label);
  waves->addWidget(first_cameras_);
  waves->addWidget(new QLabel(tr("cameras, then ask before the rest"), this));
  waves->addStretch();
  layout->addLayout(waves);

  if (!store_problem.isEmpty()) {
    auto* warning = new QLabel(tr("The desktop's secret store is not available (%1): the new passwords are used "
                                  "until Orvandel closes, not kept.")
                                   .arg(store_problem),
                               this);
    warning->setObjectName(QStringLiteral("storeWarning"));
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: #b00000;"));
    layout->addWidget(warning);
  }
  hint_ = new QLabel(this);
  hint_->setObjectName(QStringLiteral("hint"));
  hint_->setWordWrap(true);
  layout->addWidget(hint_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_button_ = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  for (QLineEdit* edit : {user_edit_, password_edit_, confirm_edit_})
    connect(edit, &QLineEdit::textChanged, this, &CChangePasswordDlg::Judge);
  connect(one_password_, &QRadioButton::toggled, this, [this](bool on) {
    password_edit_->setEnabled(on);
    confirm_edit_->setEnabled(on);
    Judge();
  });
  Judge();
}

void CChangePasswordDlg::Judge() {
  std::string reason;
  QString hint;
  if (!AcceptableUserName(user_edit_->text().toStdString(), reason)) {
    hint = tr("Type the camera account's user name.");
  } else if (one_password_->isChecked()) {
    const QString a = password_edit_->text();
    const QString b = confirm_edit_->text();
    if (a.isEmpty() || b.isEmpty())
      hint = tr("Type the new password twice.");
    else if (a != b)
      hint = tr("The two passwords differ.");
    else if (!AcceptablePassword(a.toStdString(), reason))
      hint = tr("This password cannot be sent: at most 64 bytes, no control characters.");
  }
  hint_->setText(hint);
  hint_->setVisible(!hint.isEmpty());
  ok_button_->setEnabled(hint.isEmpty());
}

QString CChangePasswordDlg::User() const { return user_edit_->text(); }
bool CChangePasswordDlg::Generate() const { return generate_->isChecked(); }
int CChangePasswordDlg::FirstCameras() const { return first_cameras_->value(); }

std::string CChangePasswordDlg::TakePassword() {
  std::string password = one_password_->isChecked() ? password_edit_->text().toStdString() : std::string();
  password_edit_->clear();
  confirm_edit_->clear();
  return password;
}

CNewPasswordsDlg::CNewPasswordsDlg(QWidget* owner, const QString& lines, bool kept) : QDialog(owner) {
  setObjectName(QStringLiteral("CNewPasswordsDlg"));
  setWindowTitle(tr("New passwords"));
  auto* layout = new QVBoxLayout(this);
  warning_ = new QLabel(kept ? tr("These passwords are not shown again. Orvandel keeps them in the desktop's secret "
                                  "store, by the cameras' MAC addresses; copy them now if you need them elsewhere.")
                             : tr("These passwords are not shown again, and Orvandel keeps them only until it "
                                  "closes (the desktop's secret store is not available): copy them now."),
                        this);
  warning_->setObjectName(QStringLiteral("warning"));
  warning_->setWordWrap(true);
  layout->addWidget(warning_);
  passwords_ = new QPlainTextEdit(this);
  passwords_->setObjectName(QStringLiteral("passwords"));
  passwords_->setReadOnly(true);
  passwords_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  passwords_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  passwords_->setLineWrapMode(QPlainTextEdit::NoWrap);
  passwords_->setPlainText(lines);
  passwords_->setMinimumWidth(passwords_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 80);
  layout->addWidget(passwords_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  copy_button_ = buttons->addButton(tr("Copy"), QDialogButtonBox::ActionRole);
  copy_button_->setObjectName(QStringLiteral("copy"));
  connect(copy_button_, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(passwords_->toPlainText()); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

CNewPasswordsDlg::~CNewPasswordsDlg() { passwords_->clear(); }

}  // namespace orv
