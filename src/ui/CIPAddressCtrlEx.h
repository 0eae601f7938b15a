#pragma once
// An IPv4 address entry of four numeric fields (CEditIPSub), index 0 the first octet.
// Used for the unicast range (linked pair) and for the pane's plain address entries.
// UI thread only.

#include <QFrame>
#include <array>

class CEditIPSub;

class CIPAddressCtrlEx : public QFrame {
  Q_OBJECT

 public:
  explicit CIPAddressCtrlEx(QWidget* parent = nullptr);
  ~CIPAddressCtrlEx() override;

  CEditIPSub* Field(int index) const;  // null outside 0..3

  // Dotted text; an empty field reads as 0.
  QString Text() const;
  // Splits a dotted text into the fields (extra parts ignored, missing ones emptied);
  // each field's change reaction runs, as it does for typing.
  void SetText(const QString& dotted);
  void Clear();
  void SetReadOnly(bool read_only);

  // Links a From control to a To control: From's fields mirror into To's, From's last
  // field writes "255" into To's last, and To's third field is kept within From's third
  // field .. + 10 when the user leaves it. To never changes From.
  static void LinkRangeControls(CIPAddressCtrlEx* from, CIPAddressCtrlEx* to);

 Q_SIGNALS:
  void TextChanged();

 private:
  std::array<CEditIPSub*, 4> fields_{};
};
