#include "ui/CSnapshotPane.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/SnapshotImages.h"
#include "ui/UiThread.h"

namespace orv {

CSnapshotPane::CSnapshotPane(QAction* refresh, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("snapshotPane"));
  auto* layout = new QVBoxLayout(this);
  image_ = new QLabel(this);
  image_->setObjectName(QStringLiteral("snapshotImage"));
  image_->setAlignment(Qt::AlignCenter);
  // Larger than the list's thumbnail (2.5 times), and more where the dock has room.
  image_->setMinimumSize(kSnapshotThumbnailSize * 5 / 2);
  image_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  image_->setFrameShape(QFrame::StyledPanel);
  image_->setWordWrap(true);
  image_->setTextFormat(Qt::PlainText);
  time_ = new QLabel(this);
  time_->setObjectName(QStringLiteral("snapshotTime"));
  time_->setWordWrap(true);
  time_->setTextFormat(Qt::PlainText);
  refresh_ = new QToolButton(this);
  refresh_->setObjectName(QStringLiteral("refreshSnapshotsButton"));
  refresh_->setDefaultAction(refresh);
  refresh_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  layout->addWidget(image_, 1);
  layout->addWidget(time_);
  layout->addWidget(refresh_, 0, Qt::AlignLeft);
  ShowSnapshot(nullptr);
}

void CSnapshotPane::ShowSnapshot(const CameraListModel::RowSnapshot* snapshot) {
  ORV_ASSERT_UI_THREAD();
  shown_ = QPixmap();
  if (snapshot && !snapshot->pane_jpeg.isEmpty()) shown_.loadFromData(snapshot->pane_jpeg, "JPEG");
  shows_image_ = !shown_.isNull();
  if (shows_image_) {
    image_->setToolTip(snapshot->tip);
    time_->setText(tr("Taken %1").arg(snapshot->taken.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    Fit();
    return;
  }
  image_->setPixmap(QPixmap());
  image_->setToolTip({});
  image_->setText(snapshot ? snapshot->text : QString());
  time_->setText(snapshot && snapshot->tip != snapshot->text ? snapshot->tip : QString());
}

void CSnapshotPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (shows_image_) Fit();
}

void CSnapshotPane::Fit() {
  const QSize room = image_->contentsRect().size().boundedTo(shown_.size());
  image_->setPixmap(room.isEmpty() ? shown_ : shown_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace orv
