// The application object: started with no arguments it shows the main window and begins a
// quick discovery by itself; a termination signal closes the window cleanly, also while
// the discovery's modal progress dialog is open.

#include <signal.h>

#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "app/COrvandelApp.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CDiscoveryDlg.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"

using orv::CDiscoveryDlg;

namespace {

// The application with the host firewall left alone; it records when the step ran.
class TestApp : public orv::COrvandelApp {
 public:
  using COrvandelApp::COrvandelApp;
  void AddFirewallException() override {
    window_at_firewall_step = MainFrame() != nullptr;
    ++firewall_steps;
  }
  int firewall_steps = 0;
  bool window_at_firewall_step = true;
};

}  // namespace

class ShellStartupTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void StartsQuickDiscoveryAndEndsOnSignal_data() {
    QTest::addColumn<bool>("during_dialog");
    QTest::newRow("after discovery") << false;
    QTest::newRow("during discovery") << true;
  }
  void StartsQuickDiscoveryAndEndsOnSignal() {
    QFETCH(bool, during_dialog);
    int argc = 1;
    char name[] = "orvandel";
    char* argv[] = {name, nullptr};
    QStandardPaths::setTestModeEnabled(true);
    TestApp app(argc, argv);
    QSettings(orv::CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).clear();
    QVERIFY(app.InitInstance());
    orv::CMainFrame* frame = app.MainFrame();
    QVERIFY(frame && frame->isVisible());
    QCOMPARE(app.firewall_steps, 1);
    QVERIFY(!app.window_at_firewall_step);  // the firewall step comes before the window

    // No user action: the posted quick discovery opens its progress dialog by itself.
    QString title;
    bool signalled = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, frame, [&] {
      CDiscoveryDlg* dialog = frame->ProgressDialog();
      if (dialog && title.isEmpty()) title = dialog->windowTitle();
      if (dialog && during_dialog && !signalled) {
        signalled = true;
        ::raise(SIGTERM);
      }
    });
    watcher.start(0);
    QTRY_VERIFY(!title.isEmpty());
    QCOMPARE(title, QStringLiteral("Quick discovery oru-camera"));
    if (!during_dialog) {
      QTRY_VERIFY(frame->ProgressDialog() == nullptr);
      ::raise(SIGTERM);
    }
    QTRY_VERIFY(frame->isHidden());
    watcher.stop();
    QVERIFY(!frame->Engine().IsDiscoveryBusy());
    QCOMPARE(app.ExitInstance(0), 0);
    QVERIFY(app.MainFrame() == nullptr);
    QSettings(orv::CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).clear();
  }
};

QTEST_APPLESS_MAIN(ShellStartupTest)
#include "ShellStartup_test.moc"
