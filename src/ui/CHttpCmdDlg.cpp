#include "ui/CHttpCmdDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSizeGrip>
#include <QVBoxLayout>

#include "ui/CBCGPEditEx.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"

namespace orv {

namespace {

const char kCaption[] = QT_TRANSLATE_NOOP("orv::CHttpCmdDlg", "HTTP Command");
const char kCueText[] = "/cgi-bin/httpapi/system.cgi?svc=deviceInfo&action=gets";

}  // namespace

CHttpCmdDlg::CHttpCmdDlg(CMainFrame* frame) : QDialog(frame), frame_(frame) {
  setObjectName(ids::ControlName(ids::IDD_HTTP_COMMAND));
  setWindowTitle(tr(kCaption));
  setSizeGripEnabled(true);
  const QFontMetrics metrics(font());

  auto* explain = new QLabel(tr("<Send> - GET (edit box text) HTTP/1.1"), this);
  explain->setTextFormat(Qt::PlainText);

  path_edit_ = new CBCGPEditEx(this);
  path_edit_->setObjectName(ids::ControlName(ids::IDC_HTTP_PATH));
  path_edit_->setPlaceholderText(QString::fromUtf8(kCueText));
  // The edit's colour set: its background, then the text and frame colours.
  QPalette palette = path_edit_->palette();
  palette.setColor(QPalette::Base, QColor(219, 229, 244));
  palette.setColor(QPalette::Text, QColor(0, 128, 255));
  palette.setColor(QPalette::Mid, QColor(112, 147, 219));
  palette.setColor(QPalette::Midlight, QColor(193, 210, 236));
  palette.setColor(QPalette::Highlight, QColor(0, 191, 255));
  path_edit_->setPalette(palette);

  send_button_ = new QPushButton(tr("Send"), this);
  send_button_->setObjectName(ids::ControlName(ids::IDC_HTTP_SEND));
  send_button_->setAutoDefault(false);

  output_edit_ = new QPlainTextEdit(this);
  output_edit_->setObjectName(ids::ControlName(ids::IDC_HTTP_OUTPUT));
  output_edit_->setReadOnly(true);
  output_edit_->setLineWrapMode(QPlainTextEdit::NoWrap);

  close_button_ = new QPushButton(tr("Close"), this);
  close_button_->setObjectName(ids::ControlName(ids::IDC_HTTP_CLOSE));
  close_button_->setAutoDefault(false);

  // Anchors: the path grows across, Send moves across, the output grows both ways, Close
  // keeps the bottom-right corner.
  auto* layout = new QGridLayout(this);
  const QSize base = DialogBaseUnits(metrics);
  layout->setContentsMargins(7 * base.width() / 4, 7 * base.height() / 8, 7 * base.width() / 4, 7 * base.height() / 8);
  layout->addWidget(explain, 0, 0, 1, 2);
  layout->addWidget(path_edit_, 1, 0, 1, 2);
  layout->addWidget(send_button_, 2, 1, Qt::AlignRight);
  layout->addWidget(output_edit_, 3, 0, 1, 2);
  layout->addWidget(close_button_, 4, 1, Qt::AlignRight);
  layout->setRowStretch(3, 1);
  layout->setColumnStretch(0, 1);
  send_button_->setMinimumWidth(50 * base.width() / 4);
  close_button_->setMinimumWidth(50 * base.width() / 4);
  resize(DialogUnitRect(metrics, 0, 0, 316, 183).size());

  connect(send_button_, &QPushButton::clicked, this, &CHttpCmdDlg::OnSend);
  connect(close_button_, &QPushButton::clicked, this, &QDialog::reject);
}

CHttpCmdDlg::~CHttpCmdDlg() = default;

void CHttpCmdDlg::showEvent(QShowEvent* event) {
  if (!initialised_) OnInitDialog();
  QDialog::showEvent(event);
}

void CHttpCmdDlg::OnInitDialog() {
  initialised_ = true;
  QString title = tr(kCaption);
  if (!cameras.empty() && cameras.front()) {
    title += QStringLiteral(" - ") + QString::fromUtf8(cameras.front()->ip_address);
    if (cameras.size() > 1) title += tr(" (total : %1)").arg(cameras.size());
  }
  setWindowTitle(title);
  path_edit_->setFocus();
}

void CHttpCmdDlg::OnSend() {
  // The results of an earlier Send still count toward that batch's summary.
  if (frame_ && frame_->View() && frame_->View()->HttpCommandsRunning()) {
    MessageBox::Show(this, tr("The previous command is still running. Wait for its results."),
                     QString::fromUtf8(ids::kAppName));
    return;
  }
  path_text = path_edit_->text();
  output_text.clear();
  if (path_text.isEmpty()) {
    MessageBox::Show(this, tr("Enter Parameter Value"), QString::fromUtf8(ids::kAppName));
    return;
  }
  const QByteArray utf8 = path_text.toUtf8();
  // A CR or LF would end the request line and let the text forge headers or a second
  // request; other control characters have no place in a request target either.
  if (HasControlCharacter(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())))) {
    MessageBox::Show(this,
                     tr("The path contains a control character (such as a line break or a tab). "
                        "Remove it and send again."),
                     QString::fromUtf8(ids::kAppName));
    return;
  }
  if (cameras.empty() || !frame_ || !frame_->View()) return;
  frame_->View()->QueueHttpCommands(cameras, std::string(utf8.constData(), static_cast<size_t>(utf8.size())));
}

void CHttpCmdDlg::OnCommandText(const QString& text) { output_text += text; }

void CHttpCmdDlg::RefreshFromData() {
  path_edit_->setText(path_text);
  output_edit_->setPlainText(output_text);
  // The answers are in: Enter now closes, as Close does; a click into the path edits again.
  close_button_->setFocus();
}

void CHttpCmdDlg::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (focusWidget() == path_edit_)
      OnSend();
    else
      accept();  // refused while jobs run (done)
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool CHttpCmdDlg::CanClose() const {
  // Once the frame has shut down, its batch is stopped and no result will come any more.
  return !frame_ || frame_->IsShutDown() || !frame_->View() || !frame_->View()->HttpCommandsRunning();
}

void CHttpCmdDlg::done(int result) {
  // Esc, Enter, Close and the close box alike: refused while any job is queued or running.
  if (!CanClose()) return;
  QDialog::done(result);
}

void CHttpCmdDlg::closeEvent(QCloseEvent* event) {
  if (!CanClose()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace orv
