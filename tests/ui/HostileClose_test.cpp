// Closing the main window ends it within two seconds whatever the cameras do: answers that
// trickle, never come or never end, a camera that never reads, junk datagrams instead of a
// set-IP acknowledgement. The cameras are simulated in network namespaces of the test's own.

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "LabCameras.h"
#include "NetLab.h"
#include "model/DeviceCredentials.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"

using orv::CCameraListCtrl;
using orv::CMainFrame;
using orv::MessageBox;
namespace ids = orv::ids;
namespace lab = orv::lab;

namespace {

constexpr int kNet = 43;
constexpr qint64 kCloseLimitMs = 2000;

}  // namespace

class HostileCloseTest : public QObject {
  Q_OBJECT

 private:
  lab::NetLab lab_;
  lab::NetLab::Network* net_ = nullptr;

  void StartCameras(const QString& fields) {
    lab_.StopCamsim(*net_);
    std::remove(net_->log_path.c_str());  // each case reads its own requests
    auto cameras = lab::MakeCameras(kNet, 3, 20);
    for (auto& camera : cameras) {
      camera.port = 80;
      camera.extra = fields.toStdString();
    }
    std::string error;
    QVERIFY2(lab::ServeCameras(lab_, *net_, cameras, &error), error.c_str());
  }

  // Closes the frame as the window manager asks it to, and destroys it; the time it took.
  static qint64 CloseAndDestroy(std::unique_ptr<CMainFrame>& frame) {
    QElapsedTimer clock;
    clock.start();
    frame->close();
    frame.reset();
    return clock.elapsed();
  }

 private Q_SLOTS:
  void initTestCase() {
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    MessageBox::Intercept(true);
    std::string error;
    net_ = lab_.AddNetwork(lab::SubnetAddress(kNet, 1), lab::SubnetAddress(kNet, 2), 24, &error);
    QVERIFY2(net_, error.c_str());
  }

  // A full discovery whose firmware queries meet the fault.
  void closeDuringFullDiscovery_data() {
    QTest::addColumn<QString>("fields");
    QTest::newRow("trickle") << "http=trickle";
    QTest::newRow("trickle body") << "http=tricklebody";
    QTest::newRow("silent") << "http=silent";
    QTest::newRow("never reads") << "http=noread";
    QTest::newRow("endless body") << "http=endless";
    QTest::newRow("junk datagrams") << "junk=100,200";
  }

  void closeDuringFullDiscovery() {
    QFETCH(QString, fields);
    StartCameras(fields);
    auto frame = std::make_unique<CMainFrame>();
    frame->show();
    qint64 took = -1;
    // Once the replies are in and the queries run, the window manager asks to close.
    QTimer::singleShot(400, frame.get(), [&] { frame->close(); });
    QElapsedTimer clock;
    clock.start();
    frame->RunDiscovery(1, 1);
    QTRY_VERIFY(frame->isHidden());
    took = clock.elapsed() - 400;
    QVERIFY2(took < kCloseLimitMs, qPrintable(QString::number(took)));
    QElapsedTimer destroy;
    destroy.start();
    frame.reset();
    QVERIFY2(took + destroy.elapsed() < kCloseLimitMs, qPrintable(QString::number(took + destroy.elapsed())));
  }

  // A batch command on every camera (30 s limit each) meets the fault.
  void closeDuringCommand_data() {
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("command");
    QTest::newRow("reboot, trickle") << "http=tricklebody" << int(ids::ID_REBOOT);
    QTest::newRow("reboot, silent") << "http=silent" << int(ids::ID_REBOOT);
    QTest::newRow("reset, never reads") << "http=noread" << int(ids::ID_FACTORY_DEFAULT);
  }

  void closeDuringCommand() {
    QFETCH(QString, fields);
    QFETCH(int, command);
    StartCameras(fields);
    auto frame = std::make_unique<CMainFrame>();
    frame->show();
    frame->RunDiscovery(0, 1);
    CCameraListCtrl* list = frame->View()->List();
    QTRY_VERIFY_WITH_TIMEOUT(list->RowCount() == 3 && !frame->Engine().IsDiscoveryBusy(), 10000);
    list->SelectAllRows();
    frame->OnCommand(command);  // the confirmation is answered OK
    // Every camera has the request (a camera that never reads only holds the connection).
    QTRY_VERIFY(lab::LogLines(net_->log_path, "http ").size() == 3 || fields == "http=noread");
    QTest::qWait(300);
    const qint64 took = CloseAndDestroy(frame);
    QVERIFY2(took < kCloseLimitMs, qPrintable(QString::number(took)));
  }
};

QTEST_MAIN(HostileCloseTest)
#include "HostileClose_test.moc"
