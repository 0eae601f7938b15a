#include "ui/CIPAddressCtrlEx.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/CEditIPSub.h"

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
    if (next != nullptr) {
      auto go_next = [next] {
        next->setFocus(Qt::TabFocusReason);
        next->selectAll();
      };
      connect(field, &CEditIPSub::FieldFull, next, go_next);
      connect(field, &CEditIPSub::NextFieldAsked, next, go_next);
    }
    if (previous != nullptr) {
      connect(field, &CEditIPSub::PreviousFieldAsked, previous, [previous] {
        previous->setFocus(Qt::BacktabFocusReason);
        previous->end(false);
      });
    }
  }
}

CIPAddressCtrlEx::~CIPAddressCtrlEx() {
  // Partners elsewhere hold guarded pointers; nothing to unlink by hand.
}

CEditIPSub* CIPAddressCtrlEx::Field(int index) const {
  if (index < 0 || index > 3) return nullptr;
  return fields_[static_cast<size_t>(index)];
}

QString CIPAddressCtrlEx::Text() const {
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
