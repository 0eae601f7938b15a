#include "ui/CCredentialsDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>
#include <cstdlib>

#include "http/DeviceCredentials.h"
#include "ui/CMainFrame.h"
#include "ui/CredentialStore.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"

namespace orv {

namespace {

const char kUserKey[] = "DeviceCredentials/user";

// The same per-user file as the window layout: one file of settings, no organisation folder.
QSettings AppSettings() { return QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat); }

}  // namespace

bool CCredentialsDlg::EnvironmentOverrides() {
  return std::getenv("ORVANDEL_USER") != nullptr || std::getenv("ORVANDEL_PASSWORD") != nullptr;
}

void CCredentialsDlg::LoadStoredCredentials(CredentialStore& store) {
  if (EnvironmentOverrides()) return;
  const QString user = AppSettings().value(QString::fromUtf8(kUserKey)).toString();
  if (user.isEmpty()) return;
  DeviceCredentials credentials = GetDeviceCredentials();
  credentials.user = user.toStdString();
  QString password;
  QString error;
  if (store.ReadPassword(user, &password, &error)) credentials.password = password.toStdString();
  SetDeviceCredentials(std::move(credentials));
}

CCredentialsDlg::CCredentialsDlg(CredentialStore* store, QWidget* parent) : QDialog(parent), store_(store) {
  setObjectName(QStringLiteral("CCredentialsDlg"));
  setWindowTitle(ids::CommandText(ids::ID_DEVICE_CREDENTIALS));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(QStringLiteral("User name and password sent to the cameras with every request."), this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* form = new QFormLayout;
  user_edit_ = new QLineEdit(QString::fromStdString(GetDeviceCredentials().user), this);
  user_edit_->setObjectName(QStringLiteral("user"));
  password_edit_ = new QLineEdit(this);
  password_edit_->setObjectName(QStringLiteral("password"));
  password_edit_->setEchoMode(QLineEdit::Password);
  // The current password is never put back into the field.
  password_edit_->setPlaceholderText(QStringLiteral("(unchanged)"));
  form->addRow(QStringLiteral("User name:"), user_edit_);
  form->addRow(QStringLiteral("Password:"), password_edit_);
  layout->addLayout(form);

  if (EnvironmentOverrides()) {
    auto* note =
        new QLabel(QStringLiteral("ORVANDEL_USER or ORVANDEL_PASSWORD is set: at the next start those values are used "
                                  "instead of the stored ones."),
                   this);
    note->setWordWrap(true);
    layout->addWidget(note);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CCredentialsDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void CCredentialsDlg::accept() {
  DeviceCredentials credentials = GetDeviceCredentials();
  const QString user = user_edit_->text();
  const bool new_password = !password_edit_->text().isEmpty();
  credentials.user = user.toStdString();
  if (new_password) credentials.password = password_edit_->text().toStdString();
  password_edit_->clear();
  SetDeviceCredentials(credentials);
  AppSettings().setValue(QString::fromUtf8(kUserKey), user);

  QString error;
  const QString password = QString::fromStdString(credentials.password);
  if (!store_ || !store_->WritePassword(user, password, &error)) {
    if (error.isEmpty()) error = QStringLiteral("no secret store");
    MessageBox::Show(this,
                     QStringLiteral("The password could not be stored in the desktop's secret store (%1).\n"
                                    "It is used until Orvandel closes.")
                         .arg(error),
                     windowTitle(), MessageBox::kOk, MessageBox::kWarning);
  }
  QDialog::accept();
}

}  // namespace orv
