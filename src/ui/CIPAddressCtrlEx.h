#pragma once
// An IPv4 address entry of four numeric fields (CEditIPSub), index 0 the first octet.
// Used for the unicast range (linked pair) and for the pane's plain address entries.
//
// Typing: three digits move on to the next octet (a '.' typed right after only confirms the
// move), '.' moves on from a non-empty octet, a digit typed into "0" or into a selection
// replaces it, a fourth digit starts the next octet. Whatever octet the typing starts in,
// a complete dotted address typed in one run (digits and dots, no other key, no click)
// ends as exactly that address; so does pasting "a.b.c.d" into any octet.
// UI thread only.

#include <QFrame>
#include <QString>
#include <array>

namespace orv {

class CEditIPSub;

class CIPAddressCtrlEx : public QFrame {
  Q_OBJECT

 public:
  explicit CIPAddressCtrlEx(QWidget* parent = nullptr);
  ~CIPAddressCtrlEx() override;

  CEditIPSub* Field(int index) const;  // null outside 0..3

  // Dotted text; an empty field reads as 0. Empty (no valid address) while an octet is
  // above 255.
  QString Text() const;
  bool IsValid() const;
  // Why there is no valid address ("300 is not between 0 and 255", the first bad octet);
  // empty while the address is valid.
  QString Problem() const;
  // Splits a dotted text into the fields (extra parts ignored, missing ones emptied);
  // each field's change reaction runs, as it does for typing.
  void SetText(const QString& dotted);
  void Clear();
  void SetReadOnly(bool read_only);

  // Links a From control to a To control: From's fields mirror into To's, From's last
  // field writes "255" into To's last, and To's third field is kept within From's third
  // field .. + 10 when the user leaves it. To never changes From.
  static void LinkRangeControls(CIPAddressCtrlEx* from, CIPAddressCtrlEx* to);

  // Takes a complete dotted address ("a.b.c.d", digits only) as the user's; false otherwise.
  bool TakeWholeAddress(const QString& text);

 Q_SIGNALS:
  void TextChanged();

 private:
  void OnTyped(QChar c);
  void OnPaste(CEditIPSub* field, const QString& text);

  std::array<CEditIPSub*, 4> fields_{};
  QString typed_;  // digits and dots typed since the run began (a click, another key, focus from outside)
};

}  // namespace orv
