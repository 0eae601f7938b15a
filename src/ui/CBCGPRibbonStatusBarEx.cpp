#include "ui/CBCGPRibbonStatusBarEx.h"

#include <QLabel>

#include "ui/ResourceIds.h"

namespace orv {

namespace {
QLabel* MakePane(QWidget* parent, const ids::ControlId& id, const char* text, const char* label) {
  auto* pane = new QLabel(orv::ids::Text(text), parent);
  pane->setObjectName(orv::ids::ControlName(id));
  pane->setToolTip(orv::ids::Text(label));
  pane->setAccessibleName(orv::ids::Text(label));
  pane->setContentsMargins(6, 0, 6, 0);
  return pane;
}
}  // namespace

CBCGPRibbonStatusBarEx::CBCGPRibbonStatusBarEx(QWidget* parent) : QStatusBar(parent) {
  total_ = MakePane(this, orv::ids::ID_PANE_TOTAL, orv::ids::kPaneTotalInitial, orv::ids::kPaneTotalLabel);
  selected_ = MakePane(this, orv::ids::ID_PANE_SELECTED, orv::ids::kPaneSelectedInitial, orv::ids::kPaneSelectedLabel);
  addPermanentWidget(total_);
  addPermanentWidget(selected_);
}

CBCGPRibbonStatusBarEx::~CBCGPRibbonStatusBarEx() = default;

QLabel* CBCGPRibbonStatusBarEx::Pane(int id) const {
  if (id == orv::ids::ID_PANE_TOTAL) return total_;
  if (id == orv::ids::ID_PANE_SELECTED) return selected_;
  return nullptr;
}

bool CBCGPRibbonStatusBarEx::SetPaneText(int id, const QString& text) {
  QLabel* pane = Pane(id);
  if (pane == nullptr) return false;
  pane->setText(text);
  return true;
}

QString CBCGPRibbonStatusBarEx::PaneText(int id) const {
  QLabel* pane = Pane(id);
  return pane != nullptr ? pane->text() : QString();
}

}  // namespace orv
