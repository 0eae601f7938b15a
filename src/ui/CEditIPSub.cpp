#include "ui/CEditIPSub.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QRegularExpressionValidator>

namespace orv {

CEditIPSub::CEditIPSub(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(3);
  setFrame(false);
  setAlignment(Qt::AlignCenter);
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this));
  connect(this, &QLineEdit::textChanged, this, &CEditIPSub::OnTextChanged);
}

CEditIPSub::~CEditIPSub() = default;

int CEditIPSub::LeadingValue(const QString& text) {
  int value = 0;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
    value = value * 10 + (c.unicode() - '0');
    if (value > 1000000) break;  // far past any field value; keeps the sum bounded
  }
  return value;
}

bool CEditIPSub::IsValid() const { return LeadingValue(text()) <= 255; }

QString CEditIPSub::Problem() const {
  if (IsValid()) return {};
  return tr("%1 is not between 0 and 255").arg(LeadingValue(text()));
}

void CEditIPSub::ShowValidity() {
  const bool valid = IsValid();
  setToolTip(Problem());  // the value may change while it stays invalid
  if (valid == !property("invalid").toBool()) return;
  setProperty("invalid", !valid);
  if (valid) {
    setPalette(QPalette());
  } else {
    QPalette marked = palette();
    marked.setColor(QPalette::Text, QColor(176, 0, 0));
    marked.setColor(QPalette::Base, QColor(255, 214, 214));
    marked.setColor(QPalette::Window, QColor(255, 214, 214));
    setPalette(marked);
  }
  setAutoFillBackground(!valid);  // the frameless field shows its base colour only so
}

void CEditIPSub::OnTextChanged(const QString& text) {
  ShowValidity();
  if (!partner_) return;
  if (!fixed_text_.isEmpty()) {
    partner_->setText(fixed_text_);
  } else if (max_span_ == -1) {
    partner_->setText(text);
  }
}

void CEditIPSub::ApplyBoundingRule() {
  if (!partner_ || max_span_ == -1) return;
  const int own = LeadingValue(text());
  if (own > 255) return;  // not an octet: left for the user to correct
  const int lower = LeadingValue(partner_->text());
  const int upper = lower + max_span_;
  int target = own;
  if (own > upper) {
    target = upper;
  } else if (own < lower) {
    target = lower;
  }
  if (target != own) setText(QString::number(target));
}

void CEditIPSub::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  ApplyBoundingRule();
}

void CEditIPSub::mousePressEvent(QMouseEvent* event) {
  auto_advanced_ = false;
  Q_EMIT OtherKey();  // a click starts a new typed address
  QLineEdit::mousePressEvent(event);
}

void CEditIPSub::keyPressEvent(QKeyEvent* event) {
  const bool after_advance = auto_advanced_;
  auto_advanced_ = false;
  if (event->matches(QKeySequence::Paste)) {
    Q_EMIT PasteAsked(QGuiApplication::clipboard()->text());
    event->accept();
    return;
  }
  const QString typed = event->text();
  const bool digit = typed.size() == 1 && typed[0] >= QLatin1Char('0') && typed[0] <= QLatin1Char('9');
  if (event->key() == Qt::Key_Period || event->key() == Qt::Key_Space) {
    // After an automatic move the user's own '.' only confirms it.
    if (!after_advance && !text().isEmpty()) Q_EMIT NextFieldAsked();
    event->accept();
    if (event->key() == Qt::Key_Period) Q_EMIT Typed(QLatin1Char('.'));
    return;
  }
  if (!digit) {
    Q_EMIT OtherKey();
    if (event->key() == Qt::Key_Backspace && cursorPosition() == 0 && !hasSelectedText()) {
      Q_EMIT PreviousFieldAsked();
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (!hasSelectedText()) {
    // An octet has no leading zero: a digit typed into "0" replaces it.
    if (text() == QLatin1String("0")) selectAll();
    // A full field with the caret at its end: the digit starts the next octet.
    else if (text().size() == 3 && cursorPosition() == 3) {
      Q_EMIT DigitOverflow(typed[0]);
      event->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
  if (text().size() == 3 && cursorPosition() == 3) Q_EMIT FieldFull();
  Q_EMIT Typed(typed[0]);
}

}  // namespace orv
