#pragma once
// One of the four numeric fields of a CIPAddressCtrlEx. A field can be linked to a field
// of another address control:
// - mirroring (max_span -1): every change of this field writes its text, or fixed_text
//   when that is set, into the partner;
// - bounding (max_span >= 0): when the user leaves this field, its value is kept between
//   the partner's value and the partner's value + max_span.
// A value above 255 is never changed into another: the field keeps it, shows it as
// invalid (red, with a tooltip saying why) and IsValid() is false until it is corrected.
// Changes made from code count as changes, as typing does. The partner is not owned and
// is forgotten when it is destroyed. UI thread only.

#include <QLineEdit>
#include <QPointer>

namespace orv {

class CEditIPSub : public QLineEdit {
  Q_OBJECT

 public:
  explicit CEditIPSub(QWidget* parent = nullptr);
  ~CEditIPSub() override;

  void SetPartner(CEditIPSub* partner) { partner_ = partner; }
  CEditIPSub* Partner() const { return partner_; }
  void SetFixedText(const QString& text) { fixed_text_ = text; }
  const QString& FixedText() const { return fixed_text_; }
  void SetMaxSpan(int span) { max_span_ = span; }
  int MaxSpan() const { return max_span_; }

  // Decimal digits read from the start; 0 for an empty or non-numeric text.
  static int LeadingValue(const QString& text);

  // False while the field holds a value above 255 (an empty field is valid and reads as 0).
  bool IsValid() const;
  // Why the field is invalid ("300 is not between 0 and 255"); empty while it is valid.
  QString Problem() const;

  // The reaction to leaving the field (public so the owning control can apply it too).
  void ApplyBoundingRule();

  // The control moved the focus here by itself (after three digits): a '.' typed next
  // belongs to the move and is swallowed, not taken as "on to the next field" again.
  void MarkAutoAdvanced() { auto_advanced_ = true; }

 Q_SIGNALS:
  void FieldFull();                      // three digits typed: the control moves on to the next field
  void NextFieldAsked();                 // '.' typed
  void PreviousFieldAsked();             // backspace in an empty field
  void DigitOverflow(QChar digit);       // a digit typed after three: it belongs to the next field
  void Typed(QChar c);                   // a digit or '.' the user typed, after the field took it
  void OtherKey();                       // any other key: a typed address ends there
  void PasteAsked(const QString& text);  // the clipboard's text, for the control to place

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void OnTextChanged(const QString& text);
  void ShowValidity();

  QPointer<CEditIPSub> partner_;
  QString fixed_text_;
  int max_span_ = -1;
  bool auto_advanced_ = false;
};

}  // namespace orv
