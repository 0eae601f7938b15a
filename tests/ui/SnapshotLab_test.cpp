// The snapshots from the main window against simulated cameras: the toolbar's "Snapshot"
// toggle (a real click) adds the thumbnail column and fetches every listed camera's image
// in the background; each camera's cell says what it has (a camera without a snapshot says
// so, with the core's reason in its tooltip), the pane follows the selection, the toggle is
// kept across a restart of the window, and the window closes at once while fetches hang.

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>

#include "LabCameras.h"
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
constexpr int kCameras = 4;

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
    cameras_[kCameras - 1].extra = "http=silent";  // its fetch hangs until its deadline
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
      // The list stays the user's while the images come: the cells say so.
      for (int row = 0; row < list->RowCount(); ++row)
        QCOMPARE(list->CellText(row, CameraListModel::kSnapshotColumn), orv::SnapshotTexts::Loading());
      QVERIFY(frame.Snapshots()->RunsUnderWay() > 0);
      QVERIFY(QTest::qWaitFor([&] { return frame.Snapshots()->RunsUnderWay() == 0; }, kWaitMs));
      for (int row = 0; row < list->RowCount(); ++row) {
        const QString ip = list->CellText(row, 0);
        const bool silent = ip == QString::fromStdString(cameras_[kCameras - 1].ip);
        const QString cell = list->CellText(row, CameraListModel::kSnapshotColumn);
        const CameraListModel::RowSnapshot* shown = list->SnapshotOf(list->RecordAt(row));
        QVERIFY(shown);
        // This simulator serves no picture (its PSIA picture is a 404): the cameras say so,
        // the silent one timed out.
        if (silent)
          QCOMPARE(cell, orv::SnapshotTexts::TimedOut());
        else
          QVERIFY2(cell == orv::SnapshotTexts::NoSnapshot() || Tip(list, row).endsWith(QStringLiteral("HTTP 404")),
                   qPrintable(Tip(list, row)));
        QVERIFY(shown->thumbnail.isNull());
        QVERIFY2(Tip(list, row).startsWith(cell + QStringLiteral(": ")), qPrintable(Tip(list, row)));
      }
      // The pane shows the selected camera's words; refresh fetches it again.
      list->selectRow(0);
      QTRY_COMPARE(frame.SnapshotPane()->ImageLabel()->text(), list->CellText(0, CameraListModel::kSnapshotColumn));
      frame.UpdateCommandStates();
      QVERIFY(frame.CommandAction(ids::ID_REFRESH_SNAPSHOTS)->isEnabled());
      const QString second = list->CellText(1, CameraListModel::kSnapshotColumn);
      frame.CommandAction(ids::ID_REFRESH_SNAPSHOTS)->trigger();
      QCOMPARE(list->CellText(0, CameraListModel::kSnapshotColumn), orv::SnapshotTexts::Loading());
      QCOMPARE(list->CellText(1, CameraListModel::kSnapshotColumn), second);  // not selected: left alone
      QVERIFY(QTest::qWaitFor([&] { return frame.Snapshots()->RunsUnderWay() == 0; }, kWaitMs));
      QVERIFY(list->CellText(0, CameraListModel::kSnapshotColumn) != orv::SnapshotTexts::Loading());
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
