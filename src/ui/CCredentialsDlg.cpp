#include "ui/CCredentialsDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>
#include <cstdlib>

#include "model/CameraRecord.h"
#include "model/DeviceCredentials.h"
#include "ui/CMainFrame.h"
#include "ui/CredentialStore.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"

namespace orv {

namespace {

// "02:00:00:00:00:0A" into six bytes (zeros when malformed).
void ParseMacText(const QString& text, uint8_t mac[6]) {
  const QStringList parts = text.split(QLatin1Char(':'));
  for (int i = 0; i < 6; ++i) mac[i] = 0;
  if (parts.size() != 6) return;
  for (int i = 0; i < 6; ++i) {
    bool ok = false;
    const uint v = parts[i].toUInt(&ok, 16);
    mac[i] = ok && v <= 0xFF ? static_cast<uint8_t>(v) : 0;
  }
}

const char kUserKey[] = "DeviceCredentials/user";
// The MAC addresses of the cameras with credentials of their own, and each one's user name.
const char kCamerasKey[] = "DeviceCredentials/cameras";
QString CameraUserKey(const QString& mac) {
  QString key = mac;
  key.remove(QLatin1Char(':'));
  return QStringLiteral("DeviceCredentials/camera-") + key;
}

// The same per-user file as the window layout: one file of settings, no organisation folder.
QSettings AppSettings() { return QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat); }

}  // namespace

bool CCredentialsDlg::EnvironmentOverrides() {
  return std::getenv("ORVANDEL_USER") != nullptr || std::getenv("ORVANDEL_PASSWORD") != nullptr;
}

QString CCredentialsDlg::CameraKey(const QString& mac) { return QStringLiteral("camera:") + mac.toUpper(); }

bool CCredentialsDlg::KeepCameraAccount(SessionCredentials& session, CredentialStore* store, const QString& raw_mac,
                                        const DeviceCredentials& credentials, bool persist, QString* error) {
  const QString mac = raw_mac.toUpper();
  session.SetCamera(mac.toStdString(), credentials);
  if (!persist) return true;
  QSettings settings = AppSettings();
  QStringList cameras = settings.value(QString::fromUtf8(kCamerasKey)).toStringList();
  settings.setValue(CameraUserKey(mac), QString::fromStdString(credentials.user));
  if (!cameras.contains(mac)) {
    cameras.append(mac);
    settings.setValue(QString::fromUtf8(kCamerasKey), cameras);
  }
  QString reason;
  if (store && store->WritePassword(CameraKey(mac), QString::fromStdString(credentials.password), &reason)) return true;
  if (error) *error = reason.isEmpty() ? tr("no secret store") : reason;
  return false;
}

void CCredentialsDlg::LoadStoredCredentials(CredentialStore& store, SessionCredentials& into) {
  QSettings settings = AppSettings();
  for (const QString& mac : settings.value(QString::fromUtf8(kCamerasKey)).toStringList()) {
    QString password;
    QString error;
    if (!store.ReadPassword(CameraKey(mac), &password, &error)) continue;
    const QString user = settings.value(CameraUserKey(mac)).toString();
    into.SetCamera(mac.toStdString(), DeviceCredentials{user.toStdString(), password.toStdString()});
  }
  if (EnvironmentOverrides()) return;
  const QString user = AppSettings().value(QString::fromUtf8(kUserKey)).toString();
  if (user.isEmpty()) return;
  DeviceCredentials credentials = into.Default();
  credentials.user = user.toStdString();
  QString password;
  QString error;
  if (store.ReadPassword(user, &password, &error)) credentials.password = password.toStdString();
  into.SetDefault(std::move(credentials));
}

CCredentialsDlg::CCredentialsDlg(SessionCredentials& credentials, CredentialStore* store, QWidget* parent,
                                 QStringList selected_macs)
    : QDialog(parent), credentials_(credentials), store_(store), selected_macs_(std::move(selected_macs)) {
  setObjectName(QStringLiteral("CCredentialsDlg"));
  setWindowTitle(ids::CommandText(ids::ID_DEVICE_CREDENTIALS));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(tr("User name and password sent to the cameras with every request."), this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* form = new QFormLayout;
  user_edit_ = new QLineEdit(QString::fromStdString(credentials_.Default().user), this);
  user_edit_->setObjectName(QStringLiteral("user"));
  password_edit_ = new QLineEdit(this);
  password_edit_->setObjectName(QStringLiteral("password"));
  password_edit_->setEchoMode(QLineEdit::Password);
  // The current password is never put back into the field.
  password_edit_->setPlaceholderText(tr("(unchanged)"));
  form->addRow(tr("User name:"), user_edit_);
  form->addRow(tr("Password:"), password_edit_);
  layout->addLayout(form);

  if (!selected_macs_.isEmpty()) {
    default_scope_ = new QRadioButton(tr("Default for all cameras"), this);
    default_scope_->setObjectName(QStringLiteral("defaultScope"));
    selected_scope_ =
        new QRadioButton(tr("Only the selected cameras (%1), by MAC address").arg(selected_macs_.size()), this);
    selected_scope_->setObjectName(QStringLiteral("selectedScope"));
    default_scope_->setChecked(true);
    layout->addWidget(default_scope_);
    layout->addWidget(selected_scope_);
    use_default_button_ = new QPushButton(tr("Use the default for the selected cameras"), this);
    use_default_button_->setObjectName(QStringLiteral("useDefault"));
    use_default_button_->setAutoDefault(false);
    use_default_button_->setToolTip(
        tr("Forget the selected cameras' own user name and password; they use the default account again."));
    bool any_own = false;
    for (const QString& mac : selected_macs_) any_own = any_own || credentials_.HasCamera(mac.toStdString());
    use_default_button_->setEnabled(any_own);
    layout->addWidget(use_default_button_);
    use_default_result_ = new QLabel(this);
    use_default_result_->setObjectName(QStringLiteral("useDefaultResult"));
    use_default_result_->setWordWrap(true);
    use_default_result_->hide();
    layout->addWidget(use_default_result_);
    connect(use_default_button_, &QPushButton::clicked, this, &CCredentialsDlg::UseDefaultForSelected);
    // The fields show what the chosen scope holds now (never a password).
    connect(selected_scope_, &QRadioButton::toggled, this, [this](bool on) {
      std::string user = credentials_.Default().user;
      if (on) {
        CameraRecord probe;
        ParseMacText(selected_macs_.front(), probe.mac);
        user = credentials_.For(probe).user;
      }
      user_edit_->setText(QString::fromStdString(user));
      password_edit_->clear();
    });
  }

  if (EnvironmentOverrides()) {
    auto* note = new QLabel(tr("ORVANDEL_USER or ORVANDEL_PASSWORD is set: at the next start those values are used "
                               "instead of the stored ones."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
  }
  store_warning_ = new QLabel(this);
  store_warning_->setObjectName(QStringLiteral("storeWarning"));
  store_warning_->setWordWrap(true);
  store_warning_->hide();
  layout->addWidget(store_warning_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_button_ = buttons->button(QDialogButtonBox::Ok);
  session_only_button_ = buttons->addButton(tr("Use until Orvandel closes"), QDialogButtonBox::ApplyRole);
  session_only_button_->setObjectName(QStringLiteral("sessionOnly"));
  session_only_button_->hide();
  connect(session_only_button_, &QPushButton::clicked, this, [this] {
    persist_ = false;
    accept();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &CCredentialsDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  CheckStore();
}

void CCredentialsDlg::CheckStore() {
  QString error;
  if (store_ && store_->CheckAvailable(&error)) return;
  if (error.isEmpty()) error = tr("no secret store");
  store_warning_->setText(
      tr("The system's password store is not available (%1). Start or unlock your desktop's keyring "
         "(GNOME Keyring, KWallet) and open this dialog again. Until then, \"%2\" uses the entries "
         "for this run only.")
          .arg(error, session_only_button_->text()));
  store_warning_->setStyleSheet(QStringLiteral("color: #b00000;"));
  store_warning_->show();
  ok_button_->setEnabled(false);
  ok_button_->setToolTip(tr("Saving needs the system's password store."));
  session_only_button_->show();
}

bool CCredentialsDlg::StorePassword(const QString& key, const QString& password) {
  QString error;
  if (store_ && store_->WritePassword(key, password, &error)) return true;
  if (error.isEmpty()) error = tr("no secret store");
  MessageBox::Show(this,
                   tr("The password could not be stored in the desktop's secret store (%1).\n"
                      "It is used until Orvandel closes.")
                       .arg(error),
                   windowTitle(), MessageBox::kOk, MessageBox::kWarning);
  return false;
}

void CCredentialsDlg::AcceptForSelected() {
  QSettings settings = AppSettings();
  QStringList cameras = settings.value(QString::fromUtf8(kCamerasKey)).toStringList();
  const QString user = user_edit_->text();
  const bool new_password = !password_edit_->text().isEmpty();
  const QString typed = password_edit_->text();
  password_edit_->clear();
  bool stored = true;
  for (const QString& raw : selected_macs_) {
    const QString mac = raw.toUpper();
    const std::string key = mac.toStdString();
    // Left empty, the password stays: the camera's own, or the default it used so far.
    CameraRecord probe;
    ParseMacText(mac, probe.mac);
    DeviceCredentials credentials = credentials_.For(probe);
    credentials.user = user.toStdString();
    if (new_password) credentials.password = typed.toStdString();
    credentials_.SetCamera(key, credentials);
    if (!persist_) continue;
    settings.setValue(CameraUserKey(mac), user);
    if (!cameras.contains(mac)) cameras.append(mac);
    // One failure is said once; the rest still apply for this run.
    if (stored) stored = StorePassword(CameraKey(mac), QString::fromStdString(credentials.password));
  }
  if (persist_) settings.setValue(QString::fromUtf8(kCamerasKey), cameras);
  QDialog::accept();
}

void CCredentialsDlg::UseDefaultForSelected() {
  QSettings settings = AppSettings();
  QStringList cameras = settings.value(QString::fromUtf8(kCamerasKey)).toStringList();
  QString store_error;
  for (const QString& raw : selected_macs_) {
    const QString mac = raw.toUpper();
    credentials_.ClearCamera(mac.toStdString());
    cameras.removeAll(mac);
    settings.remove(CameraUserKey(mac));
    QString error;
    if (!store_) {
      store_error = tr("no secret store");
    } else if (!store_->DeletePassword(CameraKey(mac), &error) && store_error.isEmpty()) {
      store_error = error.isEmpty() ? tr("unknown error") : error;
    }
  }
  settings.setValue(QString::fromUtf8(kCamerasKey), cameras);
  use_default_button_->setEnabled(false);
  if (selected_scope_ && selected_scope_->isChecked()) default_scope_->setChecked(true);
  QString said = tr("The selected cameras use the default account again.");
  if (!store_error.isEmpty())
    said += tr(" Their own passwords could not be removed from the system's password store (%1); "
               "they are no longer used.")
                .arg(store_error);
  use_default_result_->setText(said);
  use_default_result_->show();
}

void CCredentialsDlg::accept() {
  if (selected_scope_ && selected_scope_->isChecked()) {
    AcceptForSelected();
    return;
  }
  DeviceCredentials credentials = credentials_.Default();
  const QString user = user_edit_->text();
  const bool new_password = !password_edit_->text().isEmpty();
  credentials.user = user.toStdString();
  if (new_password) credentials.password = password_edit_->text().toStdString();
  password_edit_->clear();
  credentials_.SetDefault(credentials);
  if (persist_) {
    AppSettings().setValue(QString::fromUtf8(kUserKey), user);
    StorePassword(user, QString::fromStdString(credentials.password));
  }
  QDialog::accept();
}

}  // namespace orv
