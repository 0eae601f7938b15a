#pragma once
// The device credentials: the user name and password that every camera request sends.
// The password goes to the desktop's secret store (through a CredentialStore), never to a
// file, and is never shown again once entered; the user name is kept in the settings.
// ORVANDEL_USER / ORVANDEL_PASSWORD, when set, still win at start for scripted runs.
//
// UI thread only.

#include <QDialog>

class QLabel;
class QLineEdit;

namespace orv {

class CredentialStore;

class CCredentialsDlg : public QDialog {
  Q_OBJECT

 public:
  CCredentialsDlg(CredentialStore* store, QWidget* parent = nullptr);

  QLineEdit* UserEdit() const { return user_edit_; }
  QLineEdit* PasswordEdit() const { return password_edit_; }

  // Takes the entries into the setting and the store. A store that cannot keep the
  // password is reported in a box; the entries still apply for this run.
  void accept() override;

  // At start: the stored user name and password, unless the environment sets them.
  static void LoadStoredCredentials(CredentialStore& store);
  static bool EnvironmentOverrides();

 private:
  CredentialStore* store_;
  QLineEdit* user_edit_ = nullptr;
  QLineEdit* password_edit_ = nullptr;
};

}  // namespace orv
