#include "ui/CKeyChangedDlg.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace orv {

namespace {

// Characters that would move or hide the text around them: controls, and the marks that
// change the writing direction.
bool IsHiding(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x200e && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x061c;
}

}  // namespace

QString CKeyChangedDlg::Shown(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (char32_t c : text.toUcs4()) {
    if (IsHiding(c)) c = 0xfffd;
    out += QString::fromUcs4(&c, 1);
  }
  return out;
}

CKeyChangedDlg::CKeyChangedDlg(std::vector<Camera> cameras, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("keyChangedDialog"));
  setWindowTitle(tr("Certificate changed"));
  setSizeGripEnabled(true);
  QSet<QString> seen;
  for (Camera& camera : cameras)
    if (!seen.contains(camera.mac)) {
      seen.insert(camera.mac);
      cameras_.push_back(std::move(camera));
    }
  const size_t n = cameras_.size();

  message_ = new QLabel(n == 1 ? tr("The certificate key of 1 camera changed since it was pinned. Nothing was sent to "
                                    "it.")
                               : tr("The certificate key of %1 cameras changed since they were pinned. Nothing was "
                                    "sent to them.")
                                     .arg(n),
                        this);
  message_->setObjectName(QStringLiteral("keyChangedMessage"));
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);

  QStringList lines;
  for (size_t k = 0; k < n && k < kMaxCameras; ++k) {
    const Camera& camera = cameras_[k];
    const QString where = camera.name.isEmpty()
                              ? Shown(camera.address)
                              : QStringLiteral("%1 (%2)").arg(Shown(camera.name), Shown(camera.address));
    lines << QStringLiteral("%1, %2").arg(where, Shown(camera.mac));
    lines << QStringLiteral("    ") + tr("pinned key: %1").arg(Shown(camera.pinned));
    lines << QStringLiteral("    ") + tr("new key:    %1").arg(Shown(camera.presented));
  }
  if (n > kMaxCameras) lines << tr("… and %1 more").arg(n - kMaxCameras);
  key_list_ = new QPlainTextEdit(this);
  key_list_->setObjectName(QStringLiteral("keyList"));
  key_list_->setReadOnly(true);
  key_list_->setLineWrapMode(QPlainTextEdit::NoWrap);
  key_list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  key_list_->setPlainText(lines.join(QLatin1Char('\n')));
  key_list_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

  accept_note_ = new QLabel(
      tr("A new key can mean that the camera's certificate was replaced, or that another device answers in its place. "
         "Accept the new keys only when you know they were replaced: their pins are removed, and the next request to "
         "each camera pins the key it shows then. Accepting sends nothing: run the command again afterwards."),
      this);
  accept_note_->setObjectName(QStringLiteral("keyChangedNote"));
  accept_note_->setTextFormat(Qt::PlainText);
  accept_note_->setWordWrap(true);

  accept_button_ = new QPushButton(tr("Accept the new keys"), this);
  accept_button_->setObjectName(QStringLiteral("acceptNewKeys"));
  accept_button_->setAutoDefault(false);
  keep_button_ = new QPushButton(tr("Keep refusing"), this);
  keep_button_->setObjectName(QStringLiteral("keepRefusing"));
  keep_button_->setDefault(true);
  connect(accept_button_, &QPushButton::clicked, this, &QDialog::accept);
  connect(keep_button_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(accept_button_);
  buttons->addWidget(keep_button_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  layout->addWidget(key_list_, 1);
  layout->addWidget(accept_note_);
  layout->addLayout(buttons);

  // Wide enough for a line of fingerprints; the list itself scrolls.
  const QFontMetrics fixed(key_list_->font());
  resize(std::max(fixed.horizontalAdvance(QString(76, QLatin1Char('M'))), 480), 360);
  keep_button_->setFocus();
}

}  // namespace orv
