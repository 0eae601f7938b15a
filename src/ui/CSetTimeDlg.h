#pragma once
// Dialog 322: how the selected cameras' clocks are set, before their batch starts. Two
// choices: "From this PC (UTC)" (each camera gets the PC's UTC time as its request goes) and
// "NTP servers:" with the servers typed in one line, comma-separated. The servers are judged
// as they are typed (CheckNtpServer): the line under them says what is wrong, and OK stays
// disabled until they are good, so nothing is ever sent with a name that is none. Enter is
// OK. The dialog is the batch's confirmation: it names how many cameras it acts on.
//
// Threads: UI thread only.

#include <QDialog>

#include "protocols/CameraTime.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace orv {

class CSetTimeDlg : public QDialog {
  Q_OBJECT

 public:
  CSetTimeDlg(QWidget* parent, int camera_count);

  // What was chosen; valid once the dialog was accepted.
  TimeSetting Setting() const { return setting_; }

  QRadioButton* FromPcButton() const { return from_pc_; }
  QRadioButton* NtpButton() const { return ntp_; }
  QLineEdit* ServersEdit() const { return servers_; }
  QLabel* MessageLabel() const { return message_; }

  void accept() override;

 private:
  // Judges the choice and the servers; the message and OK follow. True when good.
  bool Judge();

  QRadioButton* from_pc_ = nullptr;
  QRadioButton* ntp_ = nullptr;
  QLineEdit* servers_ = nullptr;
  QLabel* message_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
  TimeSetting setting_;
};

}  // namespace orv
