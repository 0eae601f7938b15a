#pragma once
// The single view of the main window: hosts the camera list over its whole area, keeps the
// "Total" and "Selected" status panes current, feeds the configuration pane with the first
// selected camera and opens the web pages of the selected cameras.
//
// Owned by CMainFrame (its central widget). Holds no record: rows point into the frame's
// record list. UI thread only.

#include <QWidget>

class CCameraListCtrl;

namespace orv {

class CMainFrame;

class COrvandelView : public QWidget {
  Q_OBJECT

 public:
  explicit COrvandelView(CMainFrame* frame);
  ~COrvandelView() override;

  CCameraListCtrl* List() const { return list_; }

  // Deletes every row (and with it the rows' progress bars), then "Total : 0" and
  // "Selected : 0". Called at the start of every discovery and at the frame's destruction.
  void ClearCameras();
  // Command 32794: opens each selected camera's page, in row order. No box, no job.
  void ShowSelectedWebPages();

 private:
  void OnSelectionChanged();

  CMainFrame* frame_;
  CCameraListCtrl* list_ = nullptr;
};

}  // namespace orv
