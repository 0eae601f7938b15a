#pragma once
// "Change password…" for the selected cameras: the camera account whose password changes,
// one new password for every camera (typed twice, masked) or a strong generated one for
// each, and how many cameras try it first before the user is asked about the rest (0: all
// at once). OK stays disabled, with the reason beside it, until the entries can be sent.
//
// CNewPasswordsDlg shows the generated passwords once, after the run, as selectable plain
// text with a button that copies them; its text is cleared when it closes.
//
// Neither dialog keeps a password past its use: the caller takes the typed one with
// TakePassword, which empties both fields. UI thread only.

#include <QDialog>
#include <QString>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace orv {

class CChangePasswordDlg : public QDialog {
  Q_OBJECT

 public:
  // `cameras`: how many are selected; `user`: the account to prefill; `store_problem`: why
  // the desktop's secret store cannot keep the new passwords (empty when it can).
  CChangePasswordDlg(QWidget* owner, int cameras, const QString& user, const QString& store_problem);

  QLineEdit* UserEdit() const { return user_edit_; }
  QRadioButton* OnePasswordChoice() const { return one_password_; }
  QRadioButton* GenerateChoice() const { return generate_; }
  QLineEdit* PasswordEdit() const { return password_edit_; }
  QLineEdit* ConfirmEdit() const { return confirm_edit_; }
  QSpinBox* FirstCamerasBox() const { return first_cameras_; }
  QLabel* Hint() const { return hint_; }
  QPushButton* OkButton() const { return ok_button_; }

  QString User() const;
  bool Generate() const;
  // How many cameras go first (0: all at once).
  int FirstCameras() const;
  // The typed password (UTF-8); both fields are emptied.
  std::string TakePassword();

 private:
  void Judge();

  QLineEdit* user_edit_ = nullptr;
  QRadioButton* one_password_ = nullptr;
  QRadioButton* generate_ = nullptr;
  QLineEdit* password_edit_ = nullptr;
  QLineEdit* confirm_edit_ = nullptr;
  QSpinBox* first_cameras_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* ok_button_ = nullptr;
};

class CNewPasswordsDlg : public QDialog {
  Q_OBJECT

 public:
  // `lines`: one per camera, "name  address  MAC  password"; `kept`: whether the desktop's
  // secret store holds them (else this session only).
  CNewPasswordsDlg(QWidget* owner, const QString& lines, bool kept);
  ~CNewPasswordsDlg() override;

  QPlainTextEdit* Passwords() const { return passwords_; }
  QLabel* Warning() const { return warning_; }
  QPushButton* CopyButton() const { return copy_button_; }

 private:
  QPlainTextEdit* passwords_ = nullptr;
  QLabel* warning_ = nullptr;
  QPushButton* copy_button_ = nullptr;
};

}  // namespace orv
