#pragma once
// Below the configuration pane while snapshots are on: the selected camera's image at the
// pane's width (from the small JPEG its row keeps, at most 480x360), the local time it was
// taken, or the words of its cell and why; and the button that fetches the selected
// cameras' images again (command 32831). Keeps nothing but the pixmap it shows.
// UI thread only.

#include <QWidget>

#include "ui/CameraListModel.h"

class QAction;
class QLabel;
class QToolButton;

namespace orv {

class CSnapshotPane : public QWidget {
  Q_OBJECT

 public:
  explicit CSnapshotPane(QAction* refresh, QWidget* parent = nullptr);

  // The selected camera's snapshot; null: no camera selected, or none fetched yet.
  void ShowSnapshot(const CameraListModel::RowSnapshot* snapshot);
  // What the image label shows: the image (true) or words.
  bool ShowsImage() const { return shows_image_; }
  QLabel* ImageLabel() const { return image_; }
  QLabel* TimeLabel() const { return time_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Fit();

  QLabel* image_ = nullptr;
  QLabel* time_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QPixmap shown_;
  bool shows_image_ = false;
};

}  // namespace orv
