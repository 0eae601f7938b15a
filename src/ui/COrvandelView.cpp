#include "ui/COrvandelView.h"

#include <QVBoxLayout>

#include "ui/CBCGPRibbonStatusBarEx.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CConfigDlgBar.h"
#include "ui/CMainFrame.h"
#include "ui/ResourceIds.h"

namespace orv {

COrvandelView::COrvandelView(CMainFrame* frame) : QWidget(frame), frame_(frame) {
  setObjectName(QStringLiteral("COrvandelView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  list_ = new CCameraListCtrl(this);
  list_->setObjectName(ids::ControlName(ids::IDC_CAMERA_LIST));
  list_->SetCommandTarget(frame);
  layout->addWidget(list_);
  connect(list_, &CCameraListCtrl::SelectionChanged, this, &COrvandelView::OnSelectionChanged);
}

COrvandelView::~COrvandelView() = default;

void COrvandelView::ClearCameras() {
  if (list_) list_->DeleteAllRows();
  if (CBCGPRibbonStatusBarEx* bar = frame_ ? frame_->StatusBar() : nullptr) {
    bar->SetPaneText(ids::ID_PANE_TOTAL, QStringLiteral("Total : 0"));
    bar->SetPaneText(ids::ID_PANE_SELECTED, QStringLiteral("Selected : 0"));
  }
}

void COrvandelView::ShowSelectedWebPages() {
  if (!list_) return;
  for (CameraRecord* record : list_->SelectedRecords())
    if (record) list_->OpenWebViewer(QString::fromUtf8(record->ip_address));
}

void COrvandelView::OnSelectionChanged() {
  if (!frame_) return;
  if (CBCGPRibbonStatusBarEx* bar = frame_->StatusBar())
    bar->SetPaneText(ids::ID_PANE_SELECTED, QStringLiteral("Selected : %1").arg(list_->SelectedCount()));
  const std::vector<CameraRecord*> selected = list_->SelectedRecords();
  // An empty selection leaves the pane showing the last camera.
  if (!selected.empty() && frame_->ConfigPane()) frame_->ConfigPane()->ShowCamera(selected.front());
}

}  // namespace orv
