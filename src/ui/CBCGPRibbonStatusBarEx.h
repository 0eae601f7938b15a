#pragma once
// The main window's status bar: two permanent text panes, 1018 ("Total : %d") and 1019
// ("Selected : %d"), created with their initial texts. Owned by the main frame.

#include <QStatusBar>

class QLabel;

namespace orv {

class CBCGPRibbonStatusBarEx : public QStatusBar {
  Q_OBJECT

 public:
  explicit CBCGPRibbonStatusBarEx(QWidget* parent = nullptr);
  ~CBCGPRibbonStatusBarEx() override;

  // False when there is no pane of that id.
  bool SetPaneText(int id, const QString& text);
  QString PaneText(int id) const;
  QLabel* Pane(int id) const;  // null for an unknown id

 private:
  QLabel* total_ = nullptr;
  QLabel* selected_ = nullptr;
};

}  // namespace orv
