// The snapshots from the main window against simulated cameras: the toolbar's "Snapshot"
// toggle (a real click) adds the thumbnail column and fetches every listed camera's image
// in the background. Each camera with a picture shows its own (the simulator draws each on
// a field coloured from its MAC), over PSIA or ONVIF; the hostile ones (a huge picture in a
// small file, a truncated one, none, a camera that never answers) give their cell's words
// and nothing more, with the reason in the tooltip. The pane shows the selected camera's
// image and time, the pane's button fetches the selection again, the toggle is kept across
// a restart of the window, and the window closes at once while fetches hang.

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>
#include <set>

#include "LabCameras.h"
#include "ListRows.h"
#include "NetLab.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/CSnapshotPane.h"
#include "ui/CameraListModel.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"
#include "ui/SnapshotImages.h"
#include "ui/SnapshotLoader.h"

using orv::CameraListModel;
using orv::CCameraListCtrl;
using orv::CMainFrame;
using orv::MessageBox;
namespace ids = orv::ids;
namespace lab = orv::lab;

namespace {

constexpr int kNet = 47;
constexpr int kWaitMs = 30000;
enum Camera { kPsia, kOnvif, kBoth, kHuge, kTruncated, kNone, kEndless, kSlow, kSilent, kCameras };

// The colour the simulator fills a camera's picture with (tools/camsim/Picture.cpp).
QColor FieldColour(const lab::LabCamera& camera) {
  return QColor::fromHsv((camera.mac[3] * 151 + camera.mac[4] * 101 + camera.mac[5] * 47) % 360, 153, 153);
}

bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 16 && std::abs(a.green() - b.green()) < 16 && std::abs(a.blue() - b.blue()) < 16;
}

QToolButton* SnapshotButton(CMainFrame& frame) {
  return qobject_cast<QToolButton*>(frame.MainToolBar()->widgetForAction(frame.CommandAction(ids::ID_SNAPSHOTS)));
}

QString Tip(CCameraListCtrl* list, int row) {
  return list->model()->data(list->model()->index(row, CameraListModel::kSnapshotColumn), Qt::ToolTipRole).toString();
}

}  // namespace

class SnapshotLabTest : public QObject {
  Q_OBJECT

 private:
  lab::NetLab lab_;
  lab::NetLab::Network* net_ = nullptr;
  std::vector<lab::LabCamera> cameras_;

  bool Discover(CMainFrame& frame, int count) {
    frame.RunDiscovery(0, 1);
    return QTest::qWaitFor(
        [&] { return !frame.Engine().IsDiscoveryBusy() && frame.View()->List()->RowCount() >= count; }, kWaitMs);
  }

 private Q_SLOTS:
  void initTestCase() {
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    MessageBox::Intercept(true);
    QSettings settings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Check/enabled"), false);
    settings.remove(QStringLiteral("View/snapshots"));
    cameras_ = lab::MakeCameras(kNet, kCameras, 20);
    for (auto& camera : cameras_) camera.port = 80;
    cameras_[kOnvif].extra = "onvif=only";
    cameras_[kBoth].extra = "onvif=on";
    cameras_[kHuge].extra = "snapshot=huge";
    cameras_[kTruncated].extra = "snapshot=truncated";
    cameras_[kNone].extra = "snapshot=none";
    cameras_[kEndless].extra = "snapshot=endless";  // bytes that never end
    cameras_[kSlow].extra = "snapshot=slow";        // one byte a second
    cameras_[kSilent].extra = "http=silent";        // its fetch hangs until its deadline
    std::string error;
    net_ = lab::StartCameras(lab_, kNet, cameras_, &error);
    QVERIFY2(net_, error.c_str());
  }

  void theToggleFetchesEveryCameraAndIsKept() {
    {
      CMainFrame frame;
      frame.show();
      QVERIFY(QTest::qWaitForWindowExposed(&frame));
      CCameraListCtrl* list = frame.View()->List();
      QVERIFY(!frame.SnapshotsShown());  // off by default
      QVERIFY(!list->SnapshotColumnShown());
      QVERIFY(frame.SnapshotPane()->isHidden());
      QVERIFY(Discover(frame, kCameras));
      QCOMPARE(frame.Snapshots()->RunsUnderWay(), size_t{0});  // nothing fetched while off

      QToolButton* button = SnapshotButton(frame);
      QVERIFY(button && button->isCheckable());
      QTest::mouseClick(button, Qt::LeftButton);
      QVERIFY(frame.SnapshotsShown());
      QVERIFY(list->SnapshotColumnShown());
      QVERIFY(frame.SnapshotPane()->isVisible());
      // First in the row, beside the address, as tall as a thumbnail.
      QCOMPARE(list->horizontalHeader()->visualIndex(CameraListModel::kSnapshotColumn), 0);
      QVERIFY(list->rowHeight(0) >= orv::kSnapshotThumbnailSize.height());
      const QRect first_cell = list->visualRect(list->model()->index(0, CameraListModel::kSnapshotColumn));
      QVERIFY(first_cell.x() == 0 && first_cell.width() >= orv::kSnapshotThumbnailSize.width());
      // The list stays the user's while the images come: the cells say so.
      for (int row = 0; row < list->RowCount(); ++row)
        QCOMPARE(list->CellText(row, CameraListModel::kSnapshotColumn), orv::SnapshotTexts::Loading());
      QVERIFY(frame.Snapshots()->RunsUnderWay() > 0);
      QVERIFY(QTest::qWaitFor([&] { return frame.Snapshots()->RunsUnderWay() == 0; }, kWaitMs));
      std::set<QRgb> colours;
      for (int c = 0; c < kCameras; ++c) {
        const int row = RowOf(list, cameras_[size_t(c)].ip);
        QVERIFY2(row >= 0, cameras_[size_t(c)].ip.c_str());
        const CameraListModel::RowSnapshot* shown = list->SnapshotOf(list->RecordAt(row));
        QVERIFY(shown);
        const QString cell = list->CellText(row, CameraListModel::kSnapshotColumn);
        const QString tip = Tip(list, row);
        if (c == kPsia || c == kOnvif || c == kBoth) {
          // Its own picture: the thumbnail (the simulator's 320x240 at 96x72) has the field's colour.
          QVERIFY2(!shown->thumbnail.isNull(), qPrintable(cell + QStringLiteral(" / ") + tip));
          QCOMPARE(shown->thumbnail.size(), QSize(96, 72));
          QVERIFY(cell.isEmpty());
          const QColor corner = shown->thumbnail.toImage().pixelColor(3, 3);
          QVERIFY2(Near(corner, FieldColour(cameras_[size_t(c)])),
                   qPrintable(corner.name() + QStringLiteral(" ") + FieldColour(cameras_[size_t(c)]).name()));
          colours.insert(corner.rgb());
          QVERIFY2(tip.startsWith(QStringLiteral("Snapshot, 320 x 240 pixels, taken ")), qPrintable(tip));
          continue;
        }
        // The hostile ones: their words and nothing more (endless bytes pass the 2 MiB cap).
        QVERIFY(shown->thumbnail.isNull() && shown->pane_jpeg.isEmpty());
        const QString expected = c == kHuge || c == kEndless ? orv::SnapshotTexts::TooLarge()
                                 : c == kTruncated           ? orv::SnapshotTexts::Broken()
                                 : c == kNone                ? orv::SnapshotTexts::NoSnapshot()
                                                             : orv::SnapshotTexts::TimedOut();
        QCOMPARE(cell, expected);
        QVERIFY2(tip.startsWith(cell + QStringLiteral(": ")), qPrintable(tip));
        if (c == kHuge) QVERIFY2(tip.contains(QStringLiteral("60000x60000")), qPrintable(tip));
        if (c == kTruncated) QVERIFY2(tip.contains(QStringLiteral("truncated")), qPrintable(tip));
      }
      QCOMPARE(colours.size(), size_t{3});  // each camera its own
      // The pane shows the selected camera's image, larger, and when it was taken.
      frame.activateWindow();
      ClickRow(list, RowOf(list, cameras_[kOnvif].ip));
      orv::CSnapshotPane* pane = frame.SnapshotPane();
      QTRY_VERIFY(pane->ShowsImage());
      const QPixmap large = pane->ImageLabel()->pixmap();
      QVERIFY2(large.width() >= 2 * 96 && large.width() <= 320, qPrintable(QString::number(large.width())));
      QVERIFY(Near(large.toImage().pixelColor(4, 4), FieldColour(cameras_[kOnvif])));
      QVERIFY2(pane->TimeLabel()->text().startsWith(QStringLiteral("Taken 20")), qPrintable(pane->TimeLabel()->text()));
      // The list paints each row's picture as it is, the selected one too (not tinted).
      for (Camera c : {kOnvif, kPsia}) {
        const QRect cell =
            list->visualRect(list->model()->index(RowOf(list, cameras_[c].ip), CameraListModel::kSnapshotColumn));
        const QImage painted = list->viewport()->grab(cell).toImage();
        const QColor seen = painted.pixelColor(painted.width() / 2 - 40, painted.height() / 2 - 28);
        QVERIFY2(Near(seen, FieldColour(cameras_[c])), qPrintable(seen.name()));
      }
      // A camera without one: the pane says what its cell says, and why.
      ClickRow(list, RowOf(list, cameras_[kTruncated].ip));
      QTRY_VERIFY(!pane->ShowsImage());
      QCOMPARE(pane->ImageLabel()->text(), orv::SnapshotTexts::Broken());
      QVERIFY(pane->TimeLabel()->text().contains(QStringLiteral("truncated")));

      // The pane's button fetches the selected camera again; the others are left alone.
      ClickRow(list, RowOf(list, cameras_[kPsia].ip));
      frame.UpdateCommandStates();
      auto* refresh = pane->findChild<QToolButton*>(QStringLiteral("refreshSnapshotsButton"));
      QVERIFY(refresh && refresh->isEnabled());
      const QString other = list->CellText(RowOf(list, cameras_[kNone].ip), CameraListModel::kSnapshotColumn);
      QTest::mouseClick(refresh, Qt::LeftButton);
      QCOMPARE(list->CellText(RowOf(list, cameras_[kPsia].ip), CameraListModel::kSnapshotColumn),
               orv::SnapshotTexts::Loading());
      QCOMPARE(list->CellText(RowOf(list, cameras_[kNone].ip), CameraListModel::kSnapshotColumn), other);
      QVERIFY(QTest::qWaitFor([&] { return frame.Snapshots()->RunsUnderWay() == 0; }, kWaitMs));
      QVERIFY(!list->SnapshotOf(list->RecordAt(RowOf(list, cameras_[kPsia].ip)))->thumbnail.isNull());
      QTRY_VERIFY(pane->ShowsImage());
      frame.close();
    }
    {
      // Kept: the next window starts with the column, and a discovery fetches at its end.
      CMainFrame frame;
      frame.show();
      QVERIFY(frame.SnapshotsShown());
      QVERIFY(frame.CommandAction(ids::ID_SNAPSHOTS)->isChecked());
      QVERIFY(frame.View()->List()->SnapshotColumnShown());
      QVERIFY(Discover(frame, kCameras));
      QVERIFY(frame.Snapshots()->RunsUnderWay() > 0);
      // Switched off: the column goes, the runs are cancelled at once.
      QElapsedTimer timer;
      timer.start();
      QTest::mouseClick(SnapshotButton(frame), Qt::LeftButton);
      QVERIFY(timer.elapsed() < 3000);
      QCOMPARE(frame.Snapshots()->RunsUnderWay(), size_t{0});
      QVERIFY(!frame.View()->List()->SnapshotColumnShown());
      QVERIFY(frame.SnapshotPane()->isHidden());
      frame.close();
    }
    CMainFrame again;
    QVERIFY(!again.SnapshotsShown());
  }

  // The window manager's close request while a camera's fetch hangs: the window goes at
  // once, the runs are cancelled and joined, nothing of theirs arrives afterwards.
  void closeWhileFetching() {
    QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).setValue(QStringLiteral("View/snapshots"), true);
    auto frame = std::make_unique<CMainFrame>();
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    QVERIFY(Discover(*frame, kCameras));
    QVERIFY(frame->Snapshots()->RunsUnderWay() > 0);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(frame->close());
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(frame->Snapshots()->RunsUnderWay(), size_t{0});
    frame.reset();
    QTest::qWait(200);  // a post of a run would arrive now
  }
};

QTEST_MAIN(SnapshotLabTest)
#include "SnapshotLab_test.moc"
