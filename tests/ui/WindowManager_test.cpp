// The app under a real X server (Xvfb, a 1366x768 screen) with a real window manager
// (openbox), in a lab of simulated cameras: the window manager's close request (what the
// close box, Alt+F4 and `wmctrl -c` send: WM_DELETE_WINDOW) ends the app within 2 s in every
// state, also while a modal dialog blocks the main window or the cameras' snapshots are
// being fetched; while firmware is being sent it asks first, with No as the default; and
// the first window shows all ten columns.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "LabCameras.h"
#include "NetLab.h"
#include "app/COrvandelApp.h"
#include "export/CameraColumns.h"
#include "model/DeviceCredentials.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CDiscoveryDlg.h"
#include "ui/CFirmwareDlg.h"
#include "ui/CHttpCmdDlg.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/FileDialog.h"
#include "ui/ResourceIds.h"
#include "ui/SnapshotLoader.h"

using orv::CCameraListCtrl;

namespace lab = orv::lab;
namespace ids = orv::ids;

namespace {

constexpr int kNet = 43;
constexpr qint64 kCloseLimitMs = 2000;

class TestApp : public orv::COrvandelApp {
 public:
  using COrvandelApp::COrvandelApp;
  void AddFirewallException() override {}
};

void Stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  pid = -1;
}

// The window manager's close request for `window`, as its close box sends it.
bool AskWindowManagerToClose(QWidget* window) {
  const std::string id = "0x" + QString::number(window->winId(), 16).toStdString();
  return lab::RunProgram({"wmctrl", "-i", "-c", id}) == 0;
}

// True once the window manager manages `window` (it lists it).
bool Managed(QWidget* window) {
  std::string list;
  if (lab::RunProgram({"wmctrl", "-l"}, &list) != 0) return false;
  const QString id = QString::number(window->winId(), 16);
  return QString::fromStdString(list).contains(QRegularExpression(QStringLiteral("0x0*") + id + QStringLiteral("\\b")));
}

}  // namespace

class WindowManagerTest : public QObject {
  Q_OBJECT

 private:
  pid_t xvfb_ = -1;
  pid_t openbox_ = -1;
  lab::NetLab lab_;
  lab::NetLab::Network* net_ = nullptr;
  QTemporaryDir temp_;

  // Starts the app; `script` runs on its UI thread once the first discovery is over and
  // the window is managed, and sets up what happens next. Returns the ms from `request`
  // (set by the script when it sends the close request) to the end of the event loop.
  qint64 RunApp(const std::function<void(orv::CMainFrame*, QElapsedTimer& request)>& script,
                int exit_limit_ms = 60000) {
    int argc = 1;
    char name[] = "orvandel";
    char* argv[] = {name, nullptr};
    TestApp app(argc, argv);
    QSettings(orv::CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).clear();
    if (!app.InitInstance()) return -1;
    orv::CMainFrame* frame = app.MainFrame();
    QElapsedTimer request;
    bool ran = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, frame, [&] {
      if (ran || frame->ProgressDialog() || frame->View()->List()->RowCount() < 3 || !Managed(frame)) return;
      ran = true;
      script(frame, request);
    });
    poll.start(100);
    QTimer::singleShot(exit_limit_ms, &app, [] { QCoreApplication::exit(99); });  // never hang the suite
    const int code = app.exec();
    poll.stop();
    const qint64 elapsed = request.isValid() ? request.elapsed() : -1;
    app.ExitInstance(0);
    QSettings(orv::CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).clear();
    return code == 99 || !ran ? -1 : elapsed;
  }

 private Q_SLOTS:
  void initTestCase() {
    if (::geteuid() != 0) QSKIP("needs root: the lab's network namespaces");
    std::string error;
    if (!lab::EnterPrivateNetwork(&error)) QSKIP(error.c_str());
    QVERIFY(temp_.isValid());
    // The X server and the window manager are part of the test; missing ones fail it.
    int fds[2];
    QVERIFY(::pipe2(fds, O_CLOEXEC) == 0);
    const int display_fd = ::dup(fds[1]);  // without close-on-exec: the server writes to it
    xvfb_ = lab::SpawnChild({"Xvfb", "-displayfd", std::to_string(display_fd), "-screen", "0", "1366x768x24",
                             "-nolisten", "tcp", "-noreset"});
    ::close(display_fd);
    ::close(fds[1]);
    QVERIFY2(xvfb_ > 0, "Xvfb could not be started");
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    QVERIFY2(!number.empty(), "Xvfb gave no display number");
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("HOME", temp_.path().toLocal8Bit().constData(), 1);  // openbox's settings
    openbox_ = lab::SpawnChild({"openbox", "--sm-disable"});
    QVERIFY2(openbox_ > 0, "openbox could not be started");
    QElapsedTimer wm;
    wm.start();
    while (lab::RunProgram({"wmctrl", "-m"}) != 0 && wm.elapsed() < 10000) ::usleep(50000);
    QVERIFY2(lab::RunProgram({"wmctrl", "-m"}) == 0, "no window manager answers");

    QStandardPaths::setTestModeEnabled(true);
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    orv::FileDialog::Intercept(true);
    auto cameras = lab::MakeCameras(kNet, 3, 40);
    for (auto& camera : cameras) {
      camera.port = 80;
      camera.extra = "http=slow http_delay=8000";  // firmware uploads that last
    }
    net_ = lab::StartCameras(lab_, kNet, cameras, &error);
    QVERIFY2(net_, error.c_str());
  }

  void cleanupTestCase() {
    Stop(openbox_);
    Stop(xvfb_);
  }

  void closeRequestEndsTheAppPromptly_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("idle") << "idle";
    QTest::newRow("advanced discovery of 9 passes") << "discovery";
    QTest::newRow("question box open") << "box";
    QTest::newRow("HTTP command dialog open") << "http";
    QTest::newRow("snapshots being fetched") << "snapshots";
  }

  void closeRequestEndsTheAppPromptly() {
    QFETCH(QString, state);
    bool blocked = false;
    const qint64 elapsed = RunApp([&](orv::CMainFrame* frame, QElapsedTimer& request) {
      auto close_when = [&, frame](const std::function<bool()>& ready) {
        auto* wait = new QTimer(frame);
        QObject::connect(wait, &QTimer::timeout, frame, [&, frame, wait, ready] {
          if (!ready()) return;
          wait->stop();
          blocked = QApplication::activeModalWidget() != nullptr;
          request.start();
          QVERIFY(AskWindowManagerToClose(frame));
        });
        wait->start(50);
      };
      if (state == QLatin1String("idle")) {
        request.start();
        QVERIFY(AskWindowManagerToClose(frame));
      } else if (state == QLatin1String("discovery")) {
        QMetaObject::invokeMethod(
            frame, [frame] { frame->RunDiscovery(0, 9); }, Qt::QueuedConnection);
        close_when([frame] { return frame->ProgressDialog() && frame->ProgressDialog()->isVisible(); });
      } else if (state == QLatin1String("box")) {
        frame->View()->List()->SelectAllRows();
        frame->PostCommand(ids::ID_REBOOT);  // its confirmation waits for an answer
        close_when([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; });
      } else if (state == QLatin1String("snapshots")) {
        // The cameras answer after 8 s: every fetch is under way when the request comes.
        frame->CommandAction(ids::ID_SNAPSHOTS)->trigger();
        close_when([frame] { return frame->Snapshots()->RunsUnderWay() > 0; });
      } else {
        frame->View()->List()->SelectAllRows();
        frame->PostCommand(ids::ID_HTTP_COMMAND);
        close_when([frame] { return frame->HttpCommandDialog() && frame->HttpCommandDialog()->isVisible(); });
      }
    });
    QVERIFY2(elapsed >= 0, "the app did not end");
    QVERIFY2(elapsed < kCloseLimitMs, qPrintable(QString::number(elapsed)));
    QCOMPARE(blocked, state != QLatin1String("idle") && state != QLatin1String("snapshots"));
    // Nothing was done on the way out: the unanswered confirmation sent no reboot.
    for (const std::string& line : lab::LogLines(net_->log_path, "http "))
      QVERIFY(lab::LogField(line, "target") != "/PSIA/System/reboot");
  }

  void closeDuringFirmwareAsksFirstNoByDefault() {
    const QString image = temp_.filePath(QStringLiteral("fw.bin"));
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(64 * 1024, 'f'));
    file.close();
    QString question;
    bool still_running_after_no = false;
    int phase = 0;
    const qint64 elapsed = RunApp([&](orv::CMainFrame* frame, QElapsedTimer& request) {
      frame->View()->List()->SelectAllRows();
      orv::FileDialog::QueueFileName(image);
      // The two confirmations of the firmware update, answered OK as the user does: the
      // question, then the firmware dialog, whose Enter takes its defaults (all at once).
      auto* step = new QTimer(frame);
      QObject::connect(step, &QTimer::timeout, frame, [&, frame, step] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (phase == 1) {
          auto* dialog = qobject_cast<orv::CFirmwareDlg*>(QApplication::activeModalWidget());
          if (!dialog) return;
          QTest::keyClick(dialog->MaxParallelBox(), Qt::Key_Return);
          phase = 2;
          QTimer::singleShot(300, frame, [frame] { QVERIFY(AskWindowManagerToClose(frame)); });
          return;
        }
        if (phase < 2) {
          if (!box) return;
          box->button(QMessageBox::Ok)->click();
          ++phase;
          return;
        }
        if (phase == 2) {  // the question: Enter takes its default, No
          if (!box || frame->IsBatchIdle()) return;
          question = box->text();
          QVERIFY(box->defaultButton() == box->button(QMessageBox::No));
          QTest::keyClick(box, Qt::Key_Return);
          phase = 3;
          return;
        }
        if (phase == 3) {  // still running; asked again, Yes ends it
          if (box) return;
          still_running_after_no = frame->isVisible() && !frame->IsBatchIdle();
          phase = 4;
          QVERIFY(AskWindowManagerToClose(frame));
          return;
        }
        if (phase == 4 && box) {
          step->stop();
          request.start();
          box->button(QMessageBox::Yes)->click();
        }
      });
      step->start(50);
      frame->PostCommand(ids::ID_FIRMWARE_UPDATE);
    });
    QCOMPARE(question, QStringLiteral("3 cameras are still receiving firmware. Quit anyway?"));
    QVERIFY(still_running_after_no);
    QVERIFY2(elapsed >= 0 && elapsed < kCloseLimitMs, qPrintable(QString::number(elapsed)));
  }

  void firstWindowShowsAllTenColumns() {
    // As the window first comes up, while its first discovery runs.
    int argc = 1;
    char name[] = "orvandel";
    char* argv[] = {name, nullptr};
    TestApp app(argc, argv);
    QSettings(orv::CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).clear();
    QVERIFY(app.InitInstance());
    orv::CMainFrame* frame = app.MainFrame();
    CCameraListCtrl* list = frame->View()->List();
    const int last = orv::kColumnCount - 1;
    int right_edge = -1;
    int room = -1;
    int window_width = -1;
    bool docked = false;
    QTimer poll;  // runs inside the progress dialog's loop too
    QObject::connect(&poll, &QTimer::timeout, frame, [&] {
      if (right_edge >= 0 || !Managed(frame)) return;
      right_edge = list->horizontalHeader()->sectionPosition(last) + list->columnWidth(last);
      room = list->viewport()->width();
      window_width = frame->frameGeometry().width();
      docked = !frame->ConfigDock()->isFloating() && frame->ConfigDock()->isVisible();
      frame->close();
    });
    poll.start(20);
    QTimer::singleShot(30000, &app, [] { QCoreApplication::exit(99); });
    QCOMPARE(app.exec(), 0);
    QCOMPARE(frame->screen()->geometry().width(), 1366);
    QVERIFY(docked);
    QVERIFY2(window_width <= 1366, qPrintable(QString::number(window_width)));
    QVERIFY2(right_edge <= room, qPrintable(QStringLiteral("%1 > %2").arg(right_edge).arg(room)));
    app.ExitInstance(0);
    QSettings(orv::CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).clear();
  }
};

QTEST_APPLESS_MAIN(WindowManagerTest)
#include "WindowManager_test.moc"
