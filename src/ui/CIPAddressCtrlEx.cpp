#include "ui/CIPAddressCtrlEx.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <algorithm>

#include "ui/CEditIPSub.h"

namespace orv {

CIPAddressCtrlEx::CIPAddressCtrlEx(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(0);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      auto* dot = new QLabel(QStringLiteral("."), this);
      dot->setAlignment(Qt::AlignCenter);
      dot->setBackgroundRole(QPalette::Base);
      layout->addWidget(dot);
    }
    auto* field = new CEditIPSub(this);
    field->setObjectName(QStringLiteral("field%1").arg(i));
    field->setAccessibleName(tr("Octet %1").arg(i + 1));
    field->setMinimumWidth(8);
    fields_[static_cast<size_t>(i)] = field;
    layout->addWidget(field, 1);
    connect(field, &QLineEdit::textChanged, this, [this] { Q_EMIT TextChanged(); });
  }
  setFocusProxy(fields_[0]);
  for (int i = 0; i < 4; ++i) {
    CEditIPSub* field = fields_[static_cast<size_t>(i)];
    CEditIPSub* next = i < 3 ? fields_[static_cast<size_t>(i + 1)] : nullptr;
    CEditIPSub* previous = i > 0 ? fields_[static_cast<size_t>(i - 1)] : nullptr;
    connect(field, &CEditIPSub::Typed, this, &CIPAddressCtrlEx::OnTyped);
    connect(field, &CEditIPSub::OtherKey, this, [this] { typed_.clear(); });
    connect(field, &CEditIPSub::PasteAsked, this, [this, field](const QString& text) { OnPaste(field, text); });
    if (next != nullptr) {
      auto go_next = [next] {
        next->setFocus(Qt::TabFocusReason);
        next->selectAll();
      };
      connect(field, &CEditIPSub::FieldFull, next, [next, go_next] {
        go_next();
        next->MarkAutoAdvanced();
      });
      connect(field, &CEditIPSub::NextFieldAsked, next, go_next);
      connect(field, &CEditIPSub::DigitOverflow, next, [next, go_next](QChar digit) {
        go_next();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (digit.unicode() - '0'), Qt::NoModifier, QString(digit));
        QCoreApplication::sendEvent(next, &press);
      });
    } else {
      // No octet follows: the digit goes nowhere, but it still belongs to the typed address.
      connect(field, &CEditIPSub::DigitOverflow, this, &CIPAddressCtrlEx::OnTyped);
    }
    if (previous != nullptr) {
      connect(field, &CEditIPSub::PreviousFieldAsked, previous, [previous] {
        previous->setFocus(Qt::BacktabFocusReason);
        previous->end(false);
      });
    }
  }
  // Focus that comes from outside the control begins a new typed address.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (now != nullptr && now->parentWidget() == this && (old == nullptr || old->parentWidget() != this))
      typed_.clear();
  });
}

bool CIPAddressCtrlEx::TakeWholeAddress(const QString& text) {
  static const QRegularExpression kDotted(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
  if (!kDotted.match(text).hasMatch()) return false;
  SetText(text);
  fields_[3]->setFocus(Qt::OtherFocusReason);
  fields_[3]->end(false);
  return true;
}

void CIPAddressCtrlEx::OnTyped(QChar c) {
  typed_ += c;
  if (typed_.size() > 15) typed_.clear();  // longer than any address: not one
  TakeWholeAddress(typed_);
}

void CIPAddressCtrlEx::OnPaste(CEditIPSub* field, const QString& text) {
  typed_.clear();
  const QString trimmed = text.trimmed();
  if (TakeWholeAddress(trimmed)) return;
  // A single octet's digits go into the field, as typing them would.
  static const QRegularExpression kOctet(QStringLiteral("^\\d{1,3}$"));
  if (kOctet.match(trimmed).hasMatch()) field->insert(trimmed);
}

CIPAddressCtrlEx::~CIPAddressCtrlEx() {
  // Partners elsewhere hold guarded pointers; nothing to unlink by hand.
}

CEditIPSub* CIPAddressCtrlEx::Field(int index) const {
  if (index < 0 || index > 3) return nullptr;
  return fields_[static_cast<size_t>(index)];
}

bool CIPAddressCtrlEx::IsValid() const {
  return std::all_of(fields_.begin(), fields_.end(), [](const CEditIPSub* field) { return field->IsValid(); });
}

QString CIPAddressCtrlEx::Problem() const {
  for (const CEditIPSub* field : fields_)
    if (!field->IsValid()) return field->Problem();
  return {};
}

QString CIPAddressCtrlEx::Text() const {
  if (!IsValid()) return {};
  QStringList parts;
  for (const CEditIPSub* field : fields_) parts << QString::number(CEditIPSub::LeadingValue(field->text()));
  return parts.join(QLatin1Char('.'));
}

void CIPAddressCtrlEx::SetText(const QString& dotted) {
  const QStringList parts = dotted.split(QLatin1Char('.'));
  for (int i = 0; i < 4; ++i) {
    // Only the leading digits of a part fit a field (texts come from devices too).
    const QString part = parts.value(i);
    int digits = 0;
    while (digits < part.size() && digits < 3 && part[digits].isDigit() && part[digits].unicode() < 128) ++digits;
    fields_[static_cast<size_t>(i)]->setText(part.left(digits));
  }
}

void CIPAddressCtrlEx::Clear() {
  for (CEditIPSub* field : fields_) field->clear();
}

void CIPAddressCtrlEx::SetReadOnly(bool read_only) {
  for (CEditIPSub* field : fields_) field->setReadOnly(read_only);
}

void CIPAddressCtrlEx::LinkRangeControls(CIPAddressCtrlEx* from, CIPAddressCtrlEx* to) {
  if (from == nullptr || to == nullptr) return;
  for (int i = 0; i < 4; ++i) from->Field(i)->SetPartner(to->Field(i));
  from->Field(3)->SetFixedText(QStringLiteral("255"));
  to->Field(2)->SetPartner(from->Field(2));
  to->Field(2)->SetMaxSpan(10);
}

}  // namespace orv
