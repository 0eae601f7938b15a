#pragma once
// The device credentials: the user name and password that camera requests send. Without
// a selection the dialog sets the default for every camera; with cameras selected it can
// instead set credentials of those cameras only (keyed by MAC address), or let them use
// the default again. Passwords go to the desktop's secret store (through a
// CredentialStore; the default under its user name, a camera's under "camera:" and its
// MAC), never to a file, and are never shown again once entered; user names and the list
// of cameras with credentials of their own are kept in the settings.
// ORVANDEL_USER / ORVANDEL_PASSWORD, when set, still win at start for the default.
// On opening, the dialog asks the store whether it can be used; when it cannot, the dialog
// says so at once, OK (which saves) is disabled, and the entries can still be used until
// the program closes, neither stored nor written to the settings.
//
// UI thread only.

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orv {

class CredentialStore;
class SessionCredentials;
struct DeviceCredentials;

class CCredentialsDlg : public QDialog {
  Q_OBJECT

 public:
  // `selected_macs`: the MAC addresses of the selected cameras ("02:00:..."; empty: none).
  // The entries go into `credentials` (the session's), which must outlive the dialog.
  CCredentialsDlg(SessionCredentials& credentials, CredentialStore* store, QWidget* parent = nullptr,
                  QStringList selected_macs = {});

  QLineEdit* UserEdit() const { return user_edit_; }
  QLineEdit* PasswordEdit() const { return password_edit_; }
  // Null without a selection.
  QRadioButton* DefaultScope() const { return default_scope_; }
  QRadioButton* SelectedScope() const { return selected_scope_; }
  QPushButton* UseDefaultButton() const { return use_default_button_; }
  QPushButton* OkButton() const { return ok_button_; }
  // Shown only while the store cannot be used.
  QLabel* StoreWarning() const { return store_warning_; }
  QPushButton* SessionOnlyButton() const { return session_only_button_; }
  // What the last "use the default" did (empty before).
  QLabel* UseDefaultResult() const { return use_default_result_; }

  // Takes the entries into the setting and the store. A store that cannot keep the
  // password is reported in a box; the entries still apply for this run. After the
  // session-only button, only the session takes them.
  void accept() override;

  // At start: the stored default user name and password, unless the environment sets
  // them, and the credentials of single cameras.
  static void LoadStoredCredentials(CredentialStore& store, SessionCredentials& into);
  static bool EnvironmentOverrides();
  // The store key of a camera's password.
  static QString CameraKey(const QString& mac);
  // Makes `credentials` the camera's own account (by its MAC, "02:00:..."), for the session
  // and, with `persist`, in the settings (the user name) and the store (the password). False
  // with `error` when the store could not keep the password (the session still has it).
  static bool KeepCameraAccount(SessionCredentials& session, CredentialStore* store, const QString& mac,
                                const DeviceCredentials& credentials, bool persist, QString* error);

 private:
  void AcceptForSelected();
  // The selected cameras use the default again (their user names leave the settings, their
  // passwords the store); the dialog says what came of it.
  void UseDefaultForSelected();
  void CheckStore();
  bool StorePassword(const QString& key, const QString& password);

  SessionCredentials& credentials_;
  CredentialStore* store_;
  QStringList selected_macs_;
  QRadioButton* default_scope_ = nullptr;
  QRadioButton* selected_scope_ = nullptr;
  QPushButton* use_default_button_ = nullptr;
  QLineEdit* user_edit_ = nullptr;
  QLineEdit* password_edit_ = nullptr;
  QPushButton* ok_button_ = nullptr;
  QLabel* store_warning_ = nullptr;
  QPushButton* session_only_button_ = nullptr;
  QLabel* use_default_result_ = nullptr;
  bool persist_ = true;  // false: the entries go to the session only
};

}  // namespace orv
