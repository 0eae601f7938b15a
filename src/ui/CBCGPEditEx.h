#pragma once
// The edit box of the advanced-discovery toolbar button. It adds nothing to QLineEdit; it
// exists so that the windows name their edit boxes as the rest of the program does.

#include <QLineEdit>

namespace orv {

class CBCGPEditEx : public QLineEdit {
  Q_OBJECT

 public:
  explicit CBCGPEditEx(QWidget* parent = nullptr);
  ~CBCGPEditEx() override;
};

}  // namespace orv
