// The check after each command, in the main window, against simulated cameras: a firmware
// batch over five cameras of which two behave, one never comes back from its reboot, one
// comes back at another address and one keeps its old firmware; the "Check" column, the
// summary, the toggle that hides the column, the upload's percentages, a close request
// while the checks still wait, and what stays usable while they wait (other cameras'
// commands, discovery, "Stop checking").

#include <QAction>
#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <cstdlib>

#include "LabCameras.h"
#include "NetLab.h"
#include "model/DeviceCredentials.h"
#include "ui/CBCGPProgressCtrlEx.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CConfigDlgBar.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/CameraListModel.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"

using orv::CameraListModel;
using orv::CCameraListCtrl;
using orv::CMainFrame;
using orv::MessageBox;
namespace ids = orv::ids;
namespace lab = orv::lab;

namespace {

constexpr int kNet = 44;
constexpr int kCheckColumn = CameraListModel::kCheckColumn;

QStringList Column(CCameraListCtrl* list, int column) {
  QStringList out;
  for (int row = 0; row < list->RowCount(); ++row) out << list->CellText(row, column);
  return out;
}

// "back after 1 s" -> "back after N s": the seconds depend on the machine's load.
QString Seconds(QString text) {
  static const QRegularExpression after(QStringLiteral("after [0-9]+ s"));
  return text.replace(after, QStringLiteral("after N s"));
}

}  // namespace

class BatchCheckTest : public QObject {
  Q_OBJECT

 private:
  lab::NetLab lab_;
  lab::NetLab::Network* net_ = nullptr;
  std::vector<lab::LabCamera> cameras_;
  QTemporaryDir temp_;

  static void SetCheckLimit(int seconds) {
    QSettings settings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Check/limitSeconds"), seconds);
  }

  std::unique_ptr<CMainFrame> FoundFrame() {
    auto frame = std::make_unique<CMainFrame>();
    frame->show();
    frame->RunDiscovery(0, 1);
    CCameraListCtrl* list = frame->View()->List();
    if (!QTest::qWaitFor([&] { return list->RowCount() == 5 && !frame->Engine().IsDiscoveryBusy(); }, 10000))
      return nullptr;
    list->SelectAllRows();
    MessageBox::ClearShown();
    return frame;
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(temp_.isValid());
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    MessageBox::Intercept(true);
    orv::FileDialog::Intercept(true);
    QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).clear();
    cameras_ = lab::MakeCameras(kNet, 5, 20);
    const char* extras[] = {
        "reboot=800 fw_next=3.2.1",
        "reboot=800 fw_next=3.2.1 back=no",
        "reboot=800 fw_next=3.2.1 reboot_ip=10.61.44.77",
        "reboot=800 fw_next=3.2.1 fw_update=keep",
        "reboot=800 fw_next=3.2.1",
    };
    for (size_t i = 0; i < cameras_.size(); ++i) {
      cameras_[i].port = 80;
      cameras_[i].firmware = "3.1.9";
      cameras_[i].extra = extras[i];
    }
    std::string error;
    net_ = lab_.AddNetwork(lab::SubnetAddress(kNet, 1), lab::SubnetAddress(kNet, 2), 24, &error);
    QVERIFY2(net_, error.c_str());
  }

  void init() {
    lab_.StopCamsim(*net_);
    std::string error;
    QVERIFY2(lab::ServeCameras(lab_, *net_, cameras_, &error), error.c_str());
    MessageBox::ClearShown();
  }

  void cleanupTestCase() { QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).clear(); }

  void firmwareBatchShowsEveryCheck() {
    SetCheckLimit(4);
    auto frame = FoundFrame();
    QVERIFY(frame);
    CCameraListCtrl* list = frame->View()->List();
    // On by default: the toggle is checked and the column shown, empty.
    QAction* toggle = frame->CommandAction(ids::ID_VERIFY_CHANGES);
    QVERIFY(toggle && toggle->isCheckable() && toggle->isChecked());
    QVERIFY(!list->isColumnHidden(kCheckColumn));
    QCOMPARE(list->model()->headerData(kCheckColumn, Qt::Horizontal).toString(), QStringLiteral("Check"));

    const QString path = temp_.filePath(QStringLiteral("camera-fw.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2 * 1024 * 1024, 'F'));  // about 0.5 s per camera at the body's pace
    file.close();
    orv::FileDialog::QueueFileName(path);
    list->scrollTo(list->model()->index(0, 9));
    QElapsedTimer batch;
    batch.start();
    frame->OnCommand(ids::ID_FIRMWARE_UPDATE);
    // While the image goes out, the first row's bar shows a percentage, not the marquee.
    orv::CameraRecord* first = list->RecordAt(0);
    QTRY_VERIFY_WITH_TIMEOUT(list->ProgressBarFor(first) && !list->ProgressBarFor(first)->IsMarquee() &&
                                 !list->ProgressBarFor(first)->IsTimer1Running() &&
                                 list->ProgressBarFor(first)->GetPos() > 0 &&
                                 list->ProgressBarFor(first)->GetPos() < 100,
                             5000);
    // Then "Success" with the check running.
    QTRY_COMPARE_WITH_TIMEOUT(list->CellText(0, kCheckColumn), QStringLiteral("checking\u2026"), 5000);
    QCOMPARE(list->CellText(0, 9), QStringLiteral("Success"));

    QTRY_VERIFY_WITH_TIMEOUT(MessageBox::Shown().size() == 3 && !frame->BatchKind(), 20000);
    const qint64 took = batch.elapsed();
    // "Success" only where the check saw the new firmware; otherwise what it found.
    QCOMPARE(Column(list, 9), (QStringList{"Success", "Success, did not come back", "Success",
                                           "Success, kept the old firmware", "Success"}));
    // and those two in dark red.
    for (int row = 0; row < 5; ++row)
      QCOMPARE(list->model()->index(row, 9).data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::darkRed),
               row == 1 || row == 3);
    QStringList checks;
    for (const QString& text : Column(list, kCheckColumn)) checks << Seconds(text);
    QCOMPARE(checks, (QStringList{"3.1.9 \u2192 3.2.1 (2024-01-15)", "did not come back",
                                  "3.1.9 \u2192 3.2.1 (2024-01-15) at 10.61.44.77", "still 3.1.9",
                                  "3.1.9 \u2192 3.2.1 (2024-01-15)"}));
    // The row of the camera that came back elsewhere shows where it is now, and its new version.
    QCOMPARE(list->CellText(2, 0), QStringLiteral("10.61.44.77"));
    QCOMPARE(list->CellText(2, 7), QStringLiteral("3.2.1"));
    QCOMPARE(list->CellText(3, 7), QStringLiteral("3.1.9"));
    const orv::ShownBox& summary = MessageBox::Shown()[2];
    QCOMPARE(summary.caption, QStringLiteral("Firmware Update"));
    // The checks watched the cameras come back: the box says what they found, by camera,
    // instead of the notice for a batch that did not watch.
    auto who = [&](int row) { return list->CellText(row, 1) + QStringLiteral(" (") + list->CellText(row, 0) + ")"; };
    QCOMPARE(summary.text, QStringLiteral("Completed\n\n3 of 5 cameras did what was asked. Not as asked:\n"
                                          "  %1: Success, did not come back\n  %2: Success, kept the old firmware\n\n"
                                          "Check: 3 verified, 1 did not come back, 1 kept the old firmware")
                               .arg(who(1), who(3)));
    qInfo("firmware batch of five with checks: %lld ms", static_cast<long long>(took));

    // Off: the column goes, and the next batch neither checks nor says anything of checks.
    toggle->trigger();
    QVERIFY(!toggle->isChecked());
    QVERIFY(list->isColumnHidden(kCheckColumn));
    QVERIFY(!QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat)
                 .value(QStringLiteral("Check/enabled"), true)
                 .toBool());
    list->clearSelection();
    list->selectRow(0);
    frame->OnCommand(ids::ID_REBOOT);
    QTRY_VERIFY_WITH_TIMEOUT(MessageBox::Shown().size() == 5 && !frame->BatchKind(), 10000);
    QCOMPARE(MessageBox::Shown()[4].text, QStringLiteral("Completed"));
    QCOMPARE(list->CellText(0, kCheckColumn), QString());
    toggle->trigger();
    QVERIFY(toggle->isChecked());
    QVERIFY(!list->isColumnHidden(kCheckColumn));
  }

  // Clicks the toolbar button of command `id`.
  static void ClickToolbar(CMainFrame& frame, int id) {
    QWidget* button = frame.MainToolBar()->widgetForAction(frame.CommandAction(id));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  static void ClickRow(CCameraListCtrl* list, int row) {
    const QRect cell = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  }

  void aWaitingCheckBlocksNothingElse() {
    SetCheckLimit(300);  // the camera that never comes back would hold its check 5 minutes
    auto frame = FoundFrame();
    QVERIFY(frame);
    CCameraListCtrl* list = frame->View()->List();
    ClickRow(list, 1);
    QCOMPARE(list->SelectedCount(), 1);
    const QString silent = list->CellText(1, 1) + QStringLiteral(" (") + list->CellText(1, 0) + ")";
    ClickToolbar(*frame, ids::ID_REBOOT);
    QTRY_COMPARE_WITH_TIMEOUT(list->CellText(1, kCheckColumn), QStringLiteral("checking\u2026"), 5000);
    // Its camera is held; everything else is free: discovery, the other cameras' commands,
    // and the way out of the wait, in the status bar and the list's menu.
    QTRY_VERIFY(!frame->CommandAction(ids::ID_REBOOT)->isEnabled());
    QTRY_VERIFY(frame->CommandAction(ids::ID_DISCOVERY_QUICK)->isEnabled());
    QTRY_VERIFY(!frame->ConfigPane()->findChild<QPushButton*>(QStringLiteral("ipUpdateButton"))->isEnabled());
    auto* stop = frame->findChild<QToolButton*>(QStringLiteral("stopCheckingButton"));
    QVERIFY(stop);
    QTRY_VERIFY(stop->isVisible());
    QCOMPARE(frame->findChild<QLabel*>(QStringLiteral("checkingLabel"))->text(), QStringLiteral("Checking 1 camera"));
    std::unique_ptr<QMenu> menu = list->BuildContextMenu(list->visualRect(list->model()->index(1, 1)).center());
    QVERIFY(menu->actions().contains(frame->CommandAction(ids::ID_STOP_CHECKING)));
    // A command on a selection that holds it is refused, as its button is off.
    frame->OnCommand(ids::ID_FACTORY_DEFAULT);
    QCOMPARE(MessageBox::Shown().size(), size_t{1});
    QCOMPARE(list->CellText(1, kCheckColumn), QStringLiteral("checking\u2026"));

    // Another camera: its reboot runs, checked, beside the waiting one.
    ClickRow(list, 0);
    QTRY_VERIFY(frame->CommandAction(ids::ID_REBOOT)->isEnabled());
    ClickToolbar(*frame, ids::ID_REBOOT);
    QTRY_VERIFY_WITH_TIMEOUT(MessageBox::Shown().size() == 3, 20000);
    QCOMPARE(MessageBox::Shown()[2].text, QStringLiteral("Completed\n\nCheck: 1 verified"));
    QCOMPARE(list->CellText(0, 9), QStringLiteral("Success"));
    QCOMPARE(list->CellText(1, kCheckColumn), QStringLiteral("checking\u2026"));  // still waiting

    // A new discovery while it waits: the silent camera is gone from the list, its batch goes on.
    ClickToolbar(*frame, ids::ID_DISCOVERY_QUICK);
    QTRY_VERIFY_WITH_TIMEOUT(list->RowCount() == 4 && !frame->Engine().IsDiscoveryBusy(), 10000);
    QVERIFY(frame->BatchKind() == orv::CommandKind::Reboot);
    QCOMPARE(frame->View()->CamerasChecking(), 1);

    // "Stop checking": the batch ends at once with what is known.
    QElapsedTimer stopping;
    stopping.start();
    QTest::mouseClick(stop, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(MessageBox::Shown().size() == 4, 3000);
    QVERIFY2(stopping.elapsed() < 2000, qPrintable(QString::number(stopping.elapsed())));
    QCOMPARE(MessageBox::Shown()[3].text,
             QStringLiteral("Completed\n\n0 of 1 cameras did what was asked. Not as asked:\n  %1: Success, not "
                            "checked\n\nCheck: 1 not checked")
                 .arg(silent));
    QVERIFY(!frame->BatchKind());
    QTRY_VERIFY(!stop->isVisible());
  }

  void closeDuringTheChecksEndsAtOnce() {
    SetCheckLimit(300);  // the camera that never comes back would keep its check 5 minutes
    auto frame = FoundFrame();
    QVERIFY(frame);
    CCameraListCtrl* list = frame->View()->List();
    frame->OnCommand(ids::ID_REBOOT);
    // Every camera answered its reboot; the checks wait for them to come back.
    QTRY_COMPARE_WITH_TIMEOUT(list->CellText(1, 9), QStringLiteral("Success"), 5000);
    QCOMPARE(list->CellText(1, kCheckColumn), QStringLiteral("checking\u2026"));
    QTest::qWait(1500);  // well into the wait for the camera that never comes back
    QCOMPARE(list->CellText(1, kCheckColumn), QStringLiteral("checking\u2026"));
    QElapsedTimer closing;
    closing.start();
    // The close request of the window system (the window manager's close box reaches the
    // window the same way).
    frame->windowHandle()->close();
    const qint64 took = closing.elapsed();
    QVERIFY(!frame->isVisible());
    QVERIFY(frame->IsShutDown());
    QVERIFY2(took < 2000, qPrintable(QStringLiteral("closing took %1 ms").arg(took)));
    qInfo("close during the checks: %lld ms", static_cast<long long>(took));
  }
};

QTEST_MAIN(BatchCheckTest)
#include "BatchCheck_test.moc"
