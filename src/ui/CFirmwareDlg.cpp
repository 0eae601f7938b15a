#include "ui/CFirmwareDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/MessageBox.h"

namespace orv {
namespace {

bool open_while_intercepting = false;

}  // namespace

QString CFirmwareDlg::Text(const QString& file_name, size_t bytes, const QString& sha256) {
  return tr("Selected '%1' file\n").arg(file_name) +
         tr("%1 bytes, SHA-256 %2\n").arg(QLocale::c().toString(qulonglong{bytes}), sha256) +
         tr("Update Firmware Will Take a few minutes.\r\n\r\nContinue?");
}

void CFirmwareDlg::OpenWhileIntercepting(bool on) { open_while_intercepting = on; }

bool CFirmwareDlg::Ask(QWidget* owner, const QString& file_name, size_t bytes, const QString& sha256,
                       size_t& max_parallel, size_t& stop_after_failures) {
  max_parallel = 0;
  stop_after_failures = 0;
  if (MessageBox::IsIntercepting() && !open_while_intercepting)
    return MessageBox::Show(owner, Text(file_name, bytes, sha256), tr("Update Firmware"), MessageBox::kOkCancel,
                            MessageBox::kNoIcon);
  CFirmwareDlg dialog(owner, file_name, bytes, sha256);
  if (dialog.exec() != QDialog::Accepted) return false;
  max_parallel = dialog.MaxParallel();
  stop_after_failures = dialog.StopAfterFailures();
  return true;
}

CFirmwareDlg::CFirmwareDlg(QWidget* owner, const QString& file_name, size_t bytes, const QString& sha256)
    : QDialog(owner) {
  setObjectName(QStringLiteral("CFirmwareDlg"));
  setWindowTitle(tr("Update Firmware"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* name = new QLabel(file_name, this);
  name->setTextFormat(Qt::PlainText);
  form->addRow(tr("File:"), name);
  form->addRow(tr("Size:"), new QLabel(tr("%1 bytes").arg(QLocale::c().toString(qulonglong{bytes})), this));
  auto* digest = new QLabel(sha256, this);
  digest->setObjectName(QStringLiteral("firmwareSha256"));
  digest->setTextInteractionFlags(Qt::TextSelectableByMouse);  // to compare it with the vendor's
  form->addRow(tr("SHA-256:"), digest);
  max_parallel_ = new QSpinBox(this);
  max_parallel_->setObjectName(QStringLiteral("firmwareMaxParallel"));
  max_parallel_->setRange(0, 10000);
  max_parallel_->setSpecialValueText(tr("all at once"));
  form->addRow(tr("Uploads at a time:"), max_parallel_);
  stop_after_ = new QSpinBox(this);
  stop_after_->setObjectName(QStringLiteral("firmwareStopAfter"));
  stop_after_->setRange(0, 100000);
  stop_after_->setSpecialValueText(tr("never"));
  stop_after_->setToolTip(
      tr("Once this many cameras have failed, no new upload starts; those under way finish, and the rest read "
         "\"not started\". With the checks on, a camera that did not report the new firmware has failed."));
  form->addRow(tr("Stop after failures:"), stop_after_);
  layout->addLayout(form);
  layout->addWidget(new QLabel(tr("Update Firmware Will Take a few minutes.\r\n\r\nContinue?"), this));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

size_t CFirmwareDlg::MaxParallel() const { return static_cast<size_t>(max_parallel_->value()); }
size_t CFirmwareDlg::StopAfterFailures() const { return static_cast<size_t>(stop_after_->value()); }

}  // namespace orv
