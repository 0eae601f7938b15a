#include "ui/CSetTimeDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "ui/ResourceIds.h"

namespace orv {

CSetTimeDlg::CSetTimeDlg(QWidget* parent, int camera_count) : QDialog(parent) {
  setObjectName(ids::ControlName(ids::IDD_SET_TIME));
  setWindowTitle(tr("Set time"));
  auto* layout = new QVBoxLayout(this);
  auto* what = new QLabel(
      camera_count == 1 ? tr("Set the clock of 1 camera:") : tr("Set the clock of %1 cameras:").arg(camera_count),
      this);
  layout->addWidget(what);
  from_pc_ = new QRadioButton(tr("From this PC (UTC)"), this);
  from_pc_->setObjectName(QStringLiteral("fromPc"));
  ntp_ = new QRadioButton(tr("NTP servers:"), this);
  ntp_->setObjectName(QStringLiteral("ntp"));
  servers_ = new QLineEdit(this);
  servers_->setObjectName(QStringLiteral("ntpServers"));
  servers_->setPlaceholderText(tr("pool.ntp.org, 192.168.0.1"));
  servers_->setMaxLength(static_cast<int>((kMaxNtpServerLength + 2) * kMaxNtpServers));
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("message"));
  message_->setWordWrap(true);
  message_->setStyleSheet(QStringLiteral("color: darkred"));
  layout->addWidget(from_pc_);
  layout->addWidget(ntp_);
  layout->addWidget(servers_);
  layout->addWidget(message_);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons_);
  connect(buttons_, &QDialogButtonBox::accepted, this, &CSetTimeDlg::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  buttons_->button(QDialogButtonBox::Ok)->setDefault(true);
  from_pc_->setChecked(true);
  // Typing servers chooses NTP; every change is judged at once.
  connect(servers_, &QLineEdit::textEdited, this, [this] {
    ntp_->setChecked(true);
    Judge();
  });
  connect(from_pc_, &QRadioButton::toggled, this, [this] { Judge(); });
  connect(ntp_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) servers_->setFocus();
    Judge();
  });
  Judge();
}

bool CSetTimeDlg::Judge() {
  TimeSetting setting;
  QString message;
  if (ntp_->isChecked()) {
    setting.ntp = true;
    std::string error;
    if (servers_->text().trimmed().isEmpty())
      message = tr("Type one NTP server or more, separated by commas.");
    else if (!ParseNtpServers(servers_->text().toStdString(), setting.servers, error))
      message = tr("Each NTP server is a dotted IPv4 address or a host name of letters, digits, '.' and '-', "
                   "at most %1 of them.")
                    .arg(kMaxNtpServers);
  }
  message_->setText(message);
  const bool good = message.isEmpty();
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(good);
  if (good) setting_ = setting;
  return good;
}

void CSetTimeDlg::accept() {
  if (!Judge()) return;  // the message says why; nothing is sent
  QDialog::accept();
}

}  // namespace orv
