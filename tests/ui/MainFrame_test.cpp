// The main window on the offscreen platform: its layout, the engine's messages through
// the frame's receiver, the discovery flow with a real engine, closing while a discovery
// runs, command enabling, the status panes, the web viewer and the saved layout.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <atomic>
#include <memory>
#include <set>

#include "ShellTestRecords.h"
#include "base/Ipv4.h"
#include "ops/BatchRun.h"
#include "ui/CAdvDiscoveryDlg.h"
#include "ui/CAdvDiscoveryToolbarButton.h"
#include "ui/CBCGPRibbonStatusBarEx.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CConfigDlgBar.h"
#include "ui/CDiscoveryDlg.h"
#include "ui/CHttpCmdDlg.h"
#include "ui/CIPAddressCtrlEx.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/CToolbarCustomizeDlg.h"
#include "ui/DesktopServices.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"
#include "ui/UiMessenger.h"

using orv::CCameraListCtrl;
using orv::CDiscoveryDlg;
using orv::CIPAddressCtrlEx;
using orv::CMainFrame;
using shelltest::DeliveringThread;
using shelltest::MakeRecord;
namespace ids = orv::ids;

namespace {

QString PaneText(CMainFrame& frame, int id) { return frame.StatusBar()->PaneText(id); }

std::vector<orv::CameraRecordPtr> Records(const std::vector<std::string>& ips, int first_serial = 1) {
  std::vector<orv::CameraRecordPtr> out;
  for (const std::string& ip : ips) out.push_back(MakeRecord(ip, first_serial++));
  return out;
}

void SetUnicastRange(CMainFrame& frame, const QString& from, const QString& to) {
  auto* check = frame.ConfigPane()->findChild<QCheckBox*>(ids::ControlName(ids::IDC_UNICAST_CHECK));
  QVERIFY(check);
  if (!check->isChecked()) check->click();
  auto* from_ctrl = frame.ConfigPane()->findChild<CIPAddressCtrlEx*>(ids::ControlName(ids::IDC_RANGE_FROM));
  auto* to_ctrl = frame.ConfigPane()->findChild<CIPAddressCtrlEx*>(ids::ControlName(ids::IDC_RANGE_TO));
  QVERIFY(from_ctrl && to_ctrl);
  from_ctrl->SetText(from);
  to_ctrl->SetText(to);
  QVERIFY(frame.ConfigPane()->GetRange().unicast);
}

}  // namespace

class MainFrameTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // The layout goes to a throw-away settings location, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QSettings(orv::CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).clear();
  }

  void WindowLayout() {
    CMainFrame frame;
    frame.show();
    QVERIFY(frame.windowTitle() == QStringLiteral("Orvandel") ||
            frame.windowTitle().startsWith(QStringLiteral("Orvandel v")));
    // A menu bar with every command once, and Quit on Ctrl+Q.
    QMenuBar* bar = frame.menuBar();
    QStringList titles;
    for (QAction* menu : bar->actions()) titles << menu->text();
    QCOMPARE(titles, (QStringList{"&File", "&Camera", "&Tools"}));
    for (int id : CMainFrame::CommandIds()) {
      QAction* item = frame.MenuAction(id);
      QVERIFY2(item, qPrintable(ids::CommandName(id)));
      QVERIFY2(item->text().contains(QLatin1Char('&')), qPrintable(item->text()));  // a mnemonic
    }
    auto* quit = frame.findChild<QAction*>(QStringLiteral("quit"));
    QVERIFY(quit);
    QCOMPARE(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    // Toolbar 311 in order; the retry-mode button stands where 32797 would.
    const std::vector<int> expected = {ids::ID_DISCOVERY_QUICK,
                                       ids::ID_DISCOVERY_FULL,
                                       ids::ID_DISCOVERY_ADVANCED,
                                       ids::ID_WEB_VIEWER,
                                       0,
                                       ids::ID_EXPORT_TEXT,
                                       ids::ID_EXPORT_EXCEL,
                                       0,
                                       ids::ID_REBOOT,
                                       ids::ID_FACTORY_DEFAULT,
                                       ids::ID_FIRMWARE_UPDATE,
                                       0,
                                       ids::ID_DEVICE_CREDENTIALS,
                                       ids::ID_VERIFY_CHANGES,
                                       0,
                                       ids::ID_SNAPSHOTS};
    QCOMPARE(orv::CToolbarCustomizeDlg::ToolBarCommands(frame.MainToolBar()), expected);
    QVERIFY(frame.MainToolBar()->widgetForAction(
                frame.ToolBarAction(frame.MainToolBar(), ids::ID_DISCOVERY_ADVANCED)) == frame.AdvDiscoveryButton());
    for (QAction* action : frame.MainToolBar()->actions()) {
      if (action->isSeparator()) continue;
      QVERIFY2(!action->icon().isNull(), qPrintable(action->text()));
      QCOMPARE(action->toolTip(), ids::CommandText(action->data().toInt()));
      // Crisp on high-DPI screens: the icon renders at twice its size.
      QCOMPARE(action->icon().pixmap(QSize(24, 24), 2.0).size(), QSize(48, 48));
    }

    std::unique_ptr<QMenu> menu(frame.createPopupMenu());
    QVERIFY(menu->actions().contains(frame.CommandAction(ids::ID_TOOLBAR_CUSTOMIZE)));
    QCOMPARE(frame.CommandAction(ids::ID_TOOLBAR_CUSTOMIZE)->text(), QStringLiteral("Customize..."));

    QCOMPARE(PaneText(frame, ids::ID_PANE_TOTAL), QStringLiteral("Total : 0   "));
    QCOMPARE(PaneText(frame, ids::ID_PANE_SELECTED), QStringLiteral("Selected : 0   "));

    QCOMPARE(frame.ConfigDock()->windowTitle(), QStringLiteral("Configuration"));
    QCOMPARE(frame.dockWidgetArea(frame.ConfigDock()), Qt::RightDockWidgetArea);
    QCOMPARE(frame.ConfigDock()->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    QVERIFY(frame.ConfigDock()->isVisible());
    QCOMPARE(frame.BannerImage().deviceIndependentSize().toSize(), QSize(ids::kBannerWidth, ids::kBannerHeight));
  }

  // In a window of a 1366x768 screen every column header shows its whole text beside the
  // sort arrow, in the header's font and as its style lays the label out.
  void HeadersShowTheirWholeTextAt1366x768() {
    CMainFrame frame;
    frame.resize(1366, 768);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CCameraListCtrl* list = frame.View()->List();
    QHeaderView* header = list->horizontalHeader();
    QTRY_VERIFY(header->length() < 1400);  // the first widths were fitted to the window
    const QFontMetrics metrics = header->fontMetrics();
    QStyle* style = header->style();
    for (int column = 0; column < header->count(); ++column) {
      if (header->isSectionHidden(column)) continue;
      list->Sort(column, true);  // the arrow shows in this header
      const QString text = list->model()->headerData(column, Qt::Horizontal).toString();
      QStyleOptionHeader option;
      option.initFrom(header);
      option.state |= QStyle::State_Horizontal;
      option.orientation = Qt::Horizontal;
      option.rect = QRect(0, 0, header->sectionSize(column), header->height());
      option.sortIndicator = QStyleOptionHeader::SortUp;
      option.text = text;
      const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
      const int mark = style->pixelMetric(QStyle::PM_HeaderMarkSize, &option, header);
      const int text_width = metrics.horizontalAdvance(text);
      QVERIFY2(
          header->sectionSize(column) >= text_width + mark + 2 * margin,
          qPrintable(
              QStringLiteral("%1: %2 < %3 + %4").arg(text).arg(header->sectionSize(column)).arg(text_width).arg(mark)));
      const QRect label = style->subElementRect(QStyle::SE_HeaderLabel, &option, header);
      QVERIFY2(label.width() >= text_width,
               qPrintable(QStringLiteral("%1: label %2 < %3").arg(text).arg(label.width()).arg(text_width)));
      const QRect arrow = style->subElementRect(QStyle::SE_HeaderArrow, &option, header);
      QVERIFY2(!arrow.isValid() || label.left() + text_width <= arrow.left(), qPrintable(text));
    }
  }

  // The HTTP command dialog is found in the Camera menu: by keys (Alt+C, H) and by mouse;
  // Ctrl+Q quits.
  void HttpCommandFromTheMenu_data() {
    QTest::addColumn<bool>("by_keys");
    QTest::newRow("keys") << true;
    QTest::newRow("mouse") << false;
  }

  void HttpCommandFromTheMenu() {
    QFETCH(bool, by_keys);
    CMainFrame frame;
    frame.show();
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    DeliveringThread sender(&frame, Records({"10.1.0.1", "10.1.0.2"}));
    QTRY_VERIFY(sender.Done());
    sender.Join();
    frame.View()->List()->selectRow(1);
    QMenuBar* bar = frame.menuBar();
    auto* camera = bar->findChild<QMenu*>(QStringLiteral("cameraMenu"));
    QVERIFY(camera);
    QAction* entry = frame.MenuAction(ids::ID_HTTP_COMMAND);
    QVERIFY(camera->actions().contains(entry));

    QString opened_for;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &frame, [&] {
      auto* dialog = qobject_cast<orv::CHttpCmdDlg*>(QApplication::activeModalWidget());
      if (!dialog) return;
      poll.stop();
      for (const orv::CameraRecord* record : dialog->cameras) opened_for += QString::fromUtf8(record->ip_address);
      dialog->reject();
    });
    poll.start(10);
    if (by_keys) {
      QTest::keyClick(&frame, Qt::Key_C, Qt::AltModifier);
      QTRY_VERIFY(camera->isVisible());
      QTest::keyClick(camera, Qt::Key_H);
    } else {
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(camera->menuAction()).center());
      QTRY_VERIFY(camera->isVisible());
      QTest::mouseClick(camera, Qt::LeftButton, {}, camera->actionGeometry(entry).center());
    }
    QTRY_COMPARE(opened_for, QStringLiteral("10.1.0.2"));
    QVERIFY(!camera->isVisible());
    // And Ctrl+Q quits.
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(&frame, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!frame.isVisible());
  }

  void CamerasFromEngineThreadsFillTheList() {
    CMainFrame frame;
    frame.show();
    std::vector<std::string> ips = {"192.168.1.10", "10.0.0.5", "192.168.1.9", "192.168.1.1", "172.16.0.1"};
    auto records = Records(ips);
    records.push_back(MakeRecord("10.0.0.5", 2));  // same MAC and address: a duplicate
    DeliveringThread sender(&frame, std::move(records));
    QTRY_VERIFY(sender.Done());
    sender.Join();
    QCOMPARE(sender.Delivered(), 5);
    QCOMPARE(sender.Refused(), 1);
    QCOMPARE(frame.RecordCount(), size_t{5});
    CCameraListCtrl* list = frame.View()->List();
    QCOMPARE(list->RowCount(), 5);
    QCOMPARE(PaneText(frame, ids::ID_PANE_TOTAL), QStringLiteral("Total : 5"));
    QCOMPARE(list->CellText(0, 0), QStringLiteral("192.168.1.10"));  // arrival order until the end

    // A firmware query reports (posted): the row is rewritten, its result cell kept.
    orv::CameraRecord* first = list->RecordAt(0);
    list->SetResultText(first, QStringLiteral("Success"));
    frame.CameraUpdated(orv::CameraUpdate{first->id, orv::kFoundByOnvif, true, "2.4.1", "2024-02-02"});
    QTRY_COMPARE(list->CellText(0, 7), QStringLiteral("2.4.1"));
    QCOMPARE(first->firmware_date, "2024-02-02");  // written on the UI thread, from the update
    QVERIFY(first->found_by & orv::kFoundByOnvif);
    QCOMPARE(list->CellText(0, 9), QStringLiteral("Success"));

    // The discovery is over: sorted by address, as unsigned numbers.
    frame.OnDiscoveryOver();
    QStringList sorted;
    for (int row = 0; row < list->RowCount(); ++row) sorted << list->CellText(row, 0);
    QCOMPARE(sorted, QStringList({"10.0.0.5", "172.16.0.1", "192.168.1.1", "192.168.1.9", "192.168.1.10"}));
  }

  void WebViewerFallsBackToTheBrowserVariable() {
    // The desktop has no opener here (nothing on the PATH): each selected camera's page goes
    // to the first browser $BROWSER names, started as a program of its own with the URL as
    // its one argument. An address that is not a dotted IPv4 address opens nothing.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("opened"));
    const QString browser = dir.filePath(QStringLiteral("browser"));
    QFile script(browser);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s %s\\n' \"$#\" \"$1\" >> '%1'\n").arg(log).toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray saved_path = qgetenv("PATH");
    const QByteArray saved_browser = qgetenv("BROWSER");
    auto restore = qScopeGuard([&] {
      qputenv("PATH", saved_path);
      if (saved_browser.isNull())
        qunsetenv("BROWSER");
      else
        qputenv("BROWSER", saved_browser);
    });
    qputenv("PATH", dir.filePath(QStringLiteral("empty")).toLocal8Bit());
    qputenv("BROWSER", (browser + QStringLiteral(":/no/such/browser")).toLocal8Bit());

    CMainFrame frame;
    frame.show();
    std::vector<orv::CameraRecordPtr> records;
    records.push_back(MakeRecord("10.1.0.1", 1));
    records.push_back(MakeRecord("cam.example", 2));
    records.push_back(MakeRecord("10.1.0.03", 3));
    records.push_back(MakeRecord("10.1.0.4", 4, "cam", 8080));
    DeliveringThread sender(&frame, std::move(records));
    QTRY_VERIFY(sender.Done());
    sender.Join();
    frame.View()->List()->SelectAllRows();
    frame.CommandAction(ids::ID_WEB_VIEWER)->trigger();
    auto launches = [&log] {
      QFile file(log);
      if (!file.open(QIODevice::ReadOnly)) return QStringList();
      QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
      lines.sort();
      return lines;
    };
    QTRY_COMPARE(launches(), QStringList({"1 http://10.1.0.1", "1 http://10.1.0.4:8080/"}));
    QTest::qWait(200);  // no late third launch
    QCOMPARE(launches().size(), 2);
  }

  void CameraOutsideTheRangeIsKeptWithoutRow() {
    CMainFrame frame;
    frame.show();
    SetUnicastRange(frame, QStringLiteral("192.168.1.1"), QStringLiteral("192.168.1.255"));
    DeliveringThread sender(&frame, Records({"192.168.1.20", "192.168.2.20", "192.168.1.21"}));
    QTRY_VERIFY(sender.Done());
    sender.Join();
    QCOMPARE(frame.RecordCount(), size_t{3});
    QCOMPARE(frame.View()->List()->RowCount(), 2);
    QCOMPARE(PaneText(frame, ids::ID_PANE_TOTAL), QStringLiteral("Total : 2"));
  }

  void SelectionFeedsPanesAndPane() {
    CMainFrame frame;
    frame.show();
    DeliveringThread sender(&frame, Records({"10.1.0.1", "10.1.0.2", "10.1.0.3"}));
    QTRY_VERIFY(sender.Done());
    sender.Join();
    CCameraListCtrl* list = frame.View()->List();
    list->SelectAllRows();
    QCOMPARE(PaneText(frame, ids::ID_PANE_SELECTED), QStringLiteral("Selected : 3"));
    QVERIFY(frame.ConfigPane()->IsCameraShown());
    list->clearSelection();
    QCOMPARE(PaneText(frame, ids::ID_PANE_SELECTED), QStringLiteral("Selected : 0"));
    QVERIFY(frame.ConfigPane()->IsCameraShown());  // the pane keeps the last camera

    // Web viewer: one launch per selected camera, in row order, no box.
    QStringList opened;
    orv::DesktopServices::SetOpener([&opened](const QUrl& url) {
      opened << url.toString();
      return true;
    });
    list->selectRow(0);
    list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    frame.CommandAction(ids::ID_WEB_VIEWER)->trigger();
    QCOMPARE(opened, QStringList({"http://10.1.0.1", "http://10.1.0.3"}));
    // A camera that serves its page on another port is opened there.
    list->RecordAt(2)->http_port = 8080;
    opened.clear();
    frame.CommandAction(ids::ID_WEB_VIEWER)->trigger();
    QCOMPARE(opened, QStringList({"http://10.1.0.1", "http://10.1.0.3:8080/"}));
    orv::DesktopServices::SetOpener(nullptr);

    frame.View()->ClearCameras();
    QCOMPARE(list->RowCount(), 0);
    QCOMPARE(PaneText(frame, ids::ID_PANE_TOTAL), QStringLiteral("Total : 0"));
    QCOMPARE(PaneText(frame, ids::ID_PANE_SELECTED), QStringLiteral("Selected : 0"));
  }

  void DiscoveryCommandsDisabledWhileCommandJobsRun() {
    CMainFrame frame;
    frame.show();
    const int discovery[] = {ids::ID_DISCOVERY_QUICK, ids::ID_DISCOVERY_FULL, ids::ID_DISCOVERY_ADVANCED};
    for (int id : discovery) QTRY_VERIFY(frame.CommandAction(id)->isEnabled());

    // A batch whose one job runs until released (a stand-in for a camera's command).
    static std::atomic<bool> release{false};
    release = false;
    orv::CameraRecordPtr camera = MakeRecord("10.1.0.9", 9);
    orv::BatchPlan plan;
    plan.job_body = [](orv::CommandJob* job) {
      std::unique_ptr<orv::CommandJob> owned(job);
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      job->receiver->CommandFinished(job->camera, orv::CommandResult::kSuccess);
      return 0;
    };
    orv::MessageBox::Intercept(true);
    orv::MessageBox::ClearShown();
    const auto restore = qScopeGuard([] { orv::MessageBox::Intercept(false); });
    QVERIFY(frame.View()->StartBatch({camera.get()}, std::move(plan)));
    for (int id : discovery) QTRY_VERIFY(!frame.CommandAction(id)->isEnabled());
    QTRY_VERIFY(!frame.AdvDiscoveryButton()->isEnabled());
    // The menu's entries are enabled exactly as the toolbar's.
    for (int id : CMainFrame::CommandIds())
      QVERIFY2(frame.MenuAction(id)->isEnabled() == frame.CommandAction(id)->isEnabled(),
               qPrintable(ids::CommandName(id)));
    // The batch holds no selected camera: the device commands stay at hand.
    QVERIFY(frame.MenuAction(ids::ID_REBOOT)->isEnabled());
    QVERIFY(frame.CommandAction(ids::ID_WEB_VIEWER)->isEnabled());
    // A posted discovery command is refused too while the job runs.
    frame.PostCommand(ids::ID_DISCOVERY_QUICK);
    QTest::qWait(50);
    QVERIFY(frame.ProgressDialog() == nullptr);
    release = true;
    for (int id : discovery) QTRY_VERIFY(frame.CommandAction(id)->isEnabled());
    for (int id : CMainFrame::CommandIds())
      QCOMPARE(frame.MenuAction(id)->isEnabled(), frame.CommandAction(id)->isEnabled());
    // Enabled once the batch's end is handled, which shows its one summary.
    QVERIFY(frame.View()->RunningBatch() == nullptr);
    QCOMPARE(orv::MessageBox::Shown().size(), size_t{1});
    QCOMPARE(orv::MessageBox::Shown()[0].text, QStringLiteral("Completed"));
  }

  void DiscoveryWithRealEngineEndsOnItsOwn() {
    // Broadcast inside the test's network namespace: no adapter but loopback, so every pass
    // ends at once and the progress dialog closes itself at its next tick.
    CMainFrame frame;
    frame.show();
    QString title;
    QString second_line;
    QString banner;
    QTimer::singleShot(0, &frame, [&] {
      if (CDiscoveryDlg* dialog = frame.ProgressDialog()) {
        title = dialog->windowTitle();
        banner = dialog->BannerText();
      }
    });
    QTimer probe;
    connect(&probe, &QTimer::timeout, &frame, [&] {
      if (CDiscoveryDlg* dialog = frame.ProgressDialog()) second_line = dialog->SecondLine();
    });
    probe.start(5);
    QElapsedTimer clock;
    clock.start();
    frame.RunDiscovery(1, 3);
    probe.stop();
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(title, QStringLiteral("Discovery oru-camera"));
    QCOMPARE(banner, QStringLiteral("Request firmware version info to ''"));
    QVERIFY2(QRegularExpression(QStringLiteral("^Retry \\( [1-3] / 3 \\)$")).match(second_line).hasMatch(),
             qPrintable(second_line));
    QVERIFY(frame.ProgressDialog() == nullptr);
    QTRY_VERIFY(!frame.Engine().IsDiscoveryBusy());
    QCOMPARE(frame.View()->List()->RowCount(), 0);
  }

  void CloseWhileDiscoveryRunsEndsCleanly() {
    auto frame = std::make_unique<CMainFrame>();
    frame->show();
    // A unicast scan keeps the engine busy; a thread delivering like the dispatcher keeps
    // sends waiting on the UI thread when the close request comes.
    SetUnicastRange(*frame, QStringLiteral("127.1.0.1"), QStringLiteral("127.1.255.254"));
    std::vector<orv::CameraRecordPtr> flood;
    for (int i = 0; i < 20000; ++i) flood.push_back(MakeRecord(shelltest::SiteAddress(i), 100000 + i));
    DeliveringThread sender(frame.get(), std::move(flood), /*stop_on_refusal=*/true);
    bool busy_at_close = false;
    bool dialog_at_close = false;
    QTimer::singleShot(20, frame.get(), [&] {
      busy_at_close = frame->Engine().IsDiscoveryBusy();
      dialog_at_close = frame->ProgressDialog() != nullptr;
      frame->close();  // what a quit request or a termination signal does
    });
    QElapsedTimer clock;
    clock.start();
    frame->RunDiscovery(0, 1);
    QVERIFY(dialog_at_close);
    QVERIFY(busy_at_close);
    QTRY_VERIFY(frame->isHidden());
    QTRY_VERIFY(sender.Done());
    sender.Join();
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(!frame->Engine().IsDiscoveryBusy());
    QCOMPARE(frame->RecordCount(), size_t{0});
    QCOMPARE(frame->Messenger()->PendingSends(), size_t{0});
    QVERIFY(sender.Refused() >= 1);  // the sender was released, not left waiting
    frame.reset();
  }

  void DestroyingTheFrameReleasesABlockedSender() {
    auto frame = std::make_unique<CMainFrame>();
    std::vector<orv::CameraRecordPtr> records;
    for (int i = 0; i < 50; ++i) records.push_back(MakeRecord(shelltest::SiteAddress(i), i));
    DeliveringThread sender(frame.get(), std::move(records), /*stop_on_refusal=*/true);
    // The UI thread never runs its loop here: the sender is blocked in its first send.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (frame->Messenger()->PendingSends() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    QCOMPARE(frame->Messenger()->PendingSends(), size_t{1});
    frame.reset();
    sender.Join();
    QCOMPARE(sender.Delivered(), 0);
    QVERIFY(sender.Done());
  }

  void EveryCommandSurvivesTheLayoutAndIsOffered() {
    QSettings(orv::CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).clear();
    const std::vector<int> defaults = orv::CToolbarCustomizeDlg::ToolBarCommands(CMainFrame().MainToolBar());
    QVERIFY(std::count(defaults.begin(), defaults.end(), ids::ID_DEVICE_CREDENTIALS) == 1);
    for (int run = 0; run < 2; ++run) {  // the second start reads what the first one kept
      CMainFrame frame;
      frame.RestoreLayout();
      frame.show();
      QCOMPARE(orv::CToolbarCustomizeDlg::ToolBarCommands(frame.MainToolBar()), defaults);
      frame.close();
    }
    CMainFrame frame;
    frame.RestoreLayout();
    frame.show();
    orv::CToolbarCustomizeDlg dialog(&frame);
    // Every command the window has is offered.
    std::set<int> offered;
    for (int row = 0; row < dialog.Available()->count(); ++row)
      offered.insert(dialog.Available()->item(row)->data(Qt::UserRole).toInt());
    for (QAction* action : frame.findChildren<QAction*>()) {
      const int id = action->data().toInt();
      if (id > 0) QVERIFY2(offered.count(id) == 1, qPrintable(action->text()));
    }
    // Taken off, then "Reset": the toolbar as it comes, the button included.
    dialog.ToolBarChoice()->setCurrentIndex(0);
    int credentials_row = -1;
    for (int row = 0; row < dialog.Current()->count(); ++row)
      if (dialog.Current()->item(row)->data(Qt::UserRole).toInt() == ids::ID_DEVICE_CREDENTIALS) credentials_row = row;
    QVERIFY(credentials_row >= 0);
    dialog.Current()->setCurrentRow(credentials_row);
    dialog.RemoveSelected();
    for (int row = 0; row < dialog.Current()->count(); ++row)
      QVERIFY(dialog.Current()->item(row)->data(Qt::UserRole).toInt() != ids::ID_DEVICE_CREDENTIALS);
    auto* reset = dialog.findChild<QPushButton*>(QStringLiteral("reset"));
    QVERIFY(reset);
    reset->click();
    QCOMPARE(orv::CToolbarCustomizeDlg::ToolBarCommands(frame.MainToolBar()), defaults);
    QSettings(orv::CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).clear();
  }

  void LayoutAndUserToolbarsKeptBetweenRuns() {
    {
      CMainFrame frame;
      frame.show();
      frame.addDockWidget(Qt::LeftDockWidgetArea, frame.ConfigDock());
      orv::CToolbarCustomizeDlg dialog(&frame);
      dialog.NewToolBar(QStringLiteral("Mine"));
      QCOMPARE(frame.UserToolBars().size(), size_t{1});
      QToolBar* mine = frame.UserToolBars().front();
      QCOMPARE(orv::CToolbarCustomizeDlg::ToolBarCommands(mine), std::vector<int>{ids::ID_TOOLBAR_CUSTOMIZE});
      QCOMPARE(mine->actions().front()->text(), QString::fromUtf8(ids::kToolbarCustomizeText));
      // Add "Reboot" after the customise button, then drop "Factory default" from the main bar.
      for (int row = 0; row < dialog.Available()->count(); ++row)
        if (dialog.Available()->item(row)->data(Qt::UserRole).toInt() == ids::ID_REBOOT)
          dialog.Available()->setCurrentRow(row);
      dialog.Current()->setCurrentRow(0);
      dialog.AddSelected();
      dialog.AddSelected();  // a second copy is refused
      QCOMPARE(orv::CToolbarCustomizeDlg::ToolBarCommands(mine),
               (std::vector<int>{ids::ID_TOOLBAR_CUSTOMIZE, ids::ID_REBOOT}));
      dialog.ToolBarChoice()->setCurrentIndex(0);
      dialog.Current()->setCurrentRow(9);
      QCOMPARE(dialog.Current()->currentItem()->data(Qt::UserRole).toInt(), ids::ID_FACTORY_DEFAULT);
      dialog.RemoveSelected();
      frame.AdvDiscoveryButton()->SetLastChoice(1, 3);  // as a discovery started from its popup leaves it
      frame.close();
    }
    QVERIFY(QFile::exists(CMainFrame::LayoutSettingsPath()));
    QVERIFY(CMainFrame::LayoutSettingsPath().endsWith(QStringLiteral("/Orvandel.conf")));
    CMainFrame again;
    again.RestoreLayout();
    again.show();
    QCOMPARE(again.dockWidgetArea(again.ConfigDock()), Qt::LeftDockWidgetArea);
    QCOMPARE(again.UserToolBars().size(), size_t{1});
    QCOMPARE(again.UserToolBars().front()->windowTitle(), QStringLiteral("Mine"));
    QCOMPARE(orv::CToolbarCustomizeDlg::ToolBarCommands(again.UserToolBars().front()),
             (std::vector<int>{ids::ID_TOOLBAR_CUSTOMIZE, ids::ID_REBOOT}));
    const std::vector<int> main_bar = orv::CToolbarCustomizeDlg::ToolBarCommands(again.MainToolBar());
    QCOMPARE(std::count(main_bar.begin(), main_bar.end(), ids::ID_FACTORY_DEFAULT), 0);
    QCOMPARE(std::count(main_bar.begin(), main_bar.end(), ids::ID_DISCOVERY_ADVANCED), 1);
    QVERIFY(again.AdvDiscoveryButton()->isVisibleTo(&again));
    // The advanced discovery's popup opens with the last run's choice.
    again.AdvDiscoveryButton()->OpenPopup();
    QVERIFY(again.AdvDiscoveryButton()->Popup());
    QCOMPARE(again.AdvDiscoveryButton()->Popup()->RetryCount(), 3);
    QCOMPARE(again.AdvDiscoveryButton()->Popup()->FullInfo(), 1);
    again.AdvDiscoveryButton()->Popup()->close();
    QSettings(orv::CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).clear();
  }

  void LayoutSavedUnderNumericNamesIsKept() {
    const QString numeric_key =
        QStringLiteral("MainFrame/toolBarCommands/") + ids::NumericControlName(ids::IDR_TOOLBAR);
    std::vector<int> without_reboot = CMainFrame::DefaultToolBarCommands();
    std::erase(without_reboot, ids::ID_REBOOT);
    {
      // Saved while the toolbar and the pane's dock went by their numbers.
      CMainFrame frame;
      frame.show();
      frame.MainToolBar()->setObjectName(ids::NumericControlName(ids::IDR_TOOLBAR));
      frame.ConfigDock()->setObjectName(ids::NumericControlName(ids::IDD_CONFIG_BAR_DOCK));
      frame.addDockWidget(Qt::LeftDockWidgetArea, frame.ConfigDock());
      orv::CToolbarCustomizeDlg::SetToolBarCommands(&frame, frame.MainToolBar(), without_reboot);
      frame.close();
    }
    QVERIFY(QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).contains(numeric_key));
    {
      CMainFrame again;
      again.RestoreLayout();
      again.show();
      QCOMPARE(again.dockWidgetArea(again.ConfigDock()), Qt::LeftDockWidgetArea);
      QCOMPARE(orv::CToolbarCustomizeDlg::ToolBarCommands(again.MainToolBar()), without_reboot);
      QCOMPARE(again.MainToolBar()->objectName(), ids::ControlName(ids::IDR_TOOLBAR));
      QCOMPARE(again.ConfigDock()->objectName(), ids::ControlName(ids::IDD_CONFIG_BAR_DOCK));
      again.close();
    }
    // Saved again under the names of today, and read back under them.
    QVERIFY(!QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).contains(numeric_key));
    CMainFrame third;
    third.RestoreLayout();
    third.show();
    QCOMPARE(third.dockWidgetArea(third.ConfigDock()), Qt::LeftDockWidgetArea);
    QCOMPARE(orv::CToolbarCustomizeDlg::ToolBarCommands(third.MainToolBar()), without_reboot);
    QSettings(orv::CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).clear();
  }

  void ControlNamesSayWhatTheyAre() {
    // Every named part of the window, the configuration pane's controls and the status
    // panes included: a name that is not a number, and no name twice. Qt's own parts
    // (qt_...) and the four fields inside an address control (named within it) aside.
    CMainFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QStringList names;
    for (QWidget* widget : frame.findChildren<QWidget*>()) {
      const QString name = widget->objectName();
      if (name.isEmpty() || name.startsWith(QStringLiteral("qt_"))) continue;
      if (qobject_cast<CIPAddressCtrlEx*>(widget->parentWidget())) continue;
      names << name;
    }
    for (QAction* action : frame.findChildren<QAction*>())
      if (!action->objectName().isEmpty()) names << action->objectName();
    QVERIFY(names.contains(ids::ControlName(ids::ID_PANE_TOTAL)));
    QVERIFY(names.contains(ids::ControlName(ids::IDC_PC_IP_ADDRESS)));
    QVERIFY(names.contains(ids::ControlName(ids::IDC_CAMERA_LIST)));
    std::set<QString> seen;
    for (const QString& name : names) {
      bool numeric = false;
      name.toInt(&numeric);
      QVERIFY2(!numeric, qPrintable(name));
      QVERIFY2(seen.insert(name).second, qPrintable(name + QStringLiteral(" twice")));
    }
  }
};

QTEST_MAIN(MainFrameTest)
#include "MainFrame_test.moc"
