#include "ui/CEditIPSub.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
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

void CEditIPSub::OnTextChanged(const QString& text) {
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
  const int lower = LeadingValue(partner_->text());
  const int upper = lower + max_span_;
  int target = own;
  if (own > upper) {
    target = own > 255 ? 255 : upper;
  } else if (own < lower) {
    target = lower;
  }
  if (target != own) setText(QString::number(target));
}

void CEditIPSub::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  ApplyBoundingRule();
  // An octet above 255 cannot be meant; the field keeps the largest one.
  if (LeadingValue(text()) > 255) setText(QStringLiteral("255"));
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
