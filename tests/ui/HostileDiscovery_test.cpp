// The main window against devices that misbehave on WS-Discovery: a ProbeMatch that claims
// another camera's address (and endpoint) before the camera answers, floods of
// ProbeMatches, devices that keep talking and answers built to cost the parser dearly. The
// claim never takes over the camera's row; what a discovery drops is said in the status
// bar; the window closes at once whatever arrives; a camera whose web server fails gets its
// reason beside "Not Available". Cameras are simulated in namespaces.

#include <QElapsedTimer>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cstdio>
#include <cstdlib>

#include "LabCameras.h"
#include "NetLab.h"
#include "model/DeviceCredentials.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/CameraListModel.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"

using orv::CCameraListCtrl;
using orv::CMainFrame;
using orv::MessageBox;
namespace ids = orv::ids;
namespace lab = orv::lab;

namespace {

constexpr int kNet = 47;
constexpr int kWaitMs = 30000;
constexpr qint64 kCloseLimitMs = 2000;

std::vector<int> RowsOf(CCameraListCtrl* list, const std::string& ip) {
  std::vector<int> rows;
  for (int row = 0; row < list->RowCount(); ++row)
    if (list->CellText(row, 0) == QString::fromStdString(ip)) rows.push_back(row);
  return rows;
}

}  // namespace

class HostileDiscoveryTest : public QObject {
  Q_OBJECT

 private:
  lab::NetLab lab_;
  lab::NetLab::Network* net_ = nullptr;
  std::vector<lab::LabCamera> cameras_;

  void StartCameras(std::vector<lab::LabCamera> cameras) {
    lab_.StopCamsim(*net_);
    std::remove(net_->log_path.c_str());
    cameras_ = std::move(cameras);
    std::string error;
    QVERIFY2(lab::ServeCameras(lab_, *net_, cameras_, &error), error.c_str());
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

  // The impostor's ProbeMatch names the camera's address and endpoint and comes first; the
  // camera's own answers come after. The camera keeps its own row, with its MAC, and a
  // reboot clicked on it reaches it; the claim is a row apart, marked, its sender in its tip.
  void aClaimNeverTakesOverTheCamerasRow() {
    auto cameras = lab::MakeCameras(kNet, 2, 20);
    for (auto& c : cameras) c.port = 80;
    std::copy(cameras[1].mac, cameras[1].mac + 6, cameras[0].mac);
    cameras[0].extra = "onvif=only claim=" + cameras[1].ip;
    cameras[1].extra = "onvif=on delay=300";
    StartCameras(cameras);
    CMainFrame frame;
    frame.show();
    frame.RunDiscovery(0, 1);
    CCameraListCtrl* list = frame.View()->List();
    QVERIFY(QTest::qWaitFor([&] { return !frame.Engine().IsDiscoveryBusy(); }, kWaitMs));
    QTest::qWait(300);
    const std::vector<int> rows = RowsOf(list, cameras_[1].ip);
    QCOMPARE(rows.size(), size_t{2});
    int camera_row = -1, claim_row = -1;
    for (int row : rows)
      (list->RecordAt(row)->address_trust == orv::AddressTrust::kConfirmed ? camera_row : claim_row) = row;
    QVERIFY(camera_row >= 0 && claim_row >= 0);
    QCOMPARE(QString::fromLatin1(list->RecordAt(camera_row)->mac_text), QString::fromStdString(cameras_[1].MacText()));
    QCOMPARE(list->CellText(camera_row, orv::CameraListModel::kFoundByColumn), QStringLiteral("broadcast, onvif"));
    QCOMPARE(QString::fromLatin1(list->RecordAt(claim_row)->reply_source), QString::fromStdString(cameras_[0].ip));
    const QString tip = list->model()->index(claim_row, 0).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(QString::fromStdString(cameras_[0].ip)), qPrintable(tip));

    list->clearSelection();
    list->selectRow(camera_row);
    MessageBox::ClearShown();
    frame.OnCommand(ids::ID_REBOOT);
    QVERIFY(QTest::qWaitFor([&] { return MessageBox::Shown().size() >= 2 && !frame.BatchKind(); }, kWaitMs));
    // The camera kept answering through its reboot: the result says so.
    QCOMPARE(list->CellText(camera_row, 9), QStringLiteral("Success, no restart seen"));
    const auto requests = lab::LogLines(net_->log_path, "http ");
    QVERIFY(!requests.empty());
    for (const std::string& request : requests) QCOMPARE(lab::LogField(request, "camera"), cameras_[1].ip + ":80");
  }

  // A full discovery reads each camera's firmware; where it cannot, the cell keeps "Not
  // Available" and its tip says why, for each way a camera fails to answer.
  void fullDiscoverySaysWhyTheFirmwareIsMissing() {
    auto cameras = lab::MakeCameras(kNet, 3, 20);
    for (auto& c : cameras) c.port = 80;
    cameras[1].extra = "status=500";
    cameras[2].extra = "http=silent";
    StartCameras(cameras);
    CMainFrame frame;
    frame.show();
    QWidget* full = frame.MainToolBar()->widgetForAction(frame.CommandAction(ids::ID_DISCOVERY_FULL));
    QVERIFY(full);
    QTest::mouseClick(full, Qt::LeftButton);  // returns once the discovery's dialog has closed
    CCameraListCtrl* list = frame.View()->List();
    QTRY_VERIFY_WITH_TIMEOUT(list->RowCount() == 3 && !frame.Engine().IsDiscoveryBusy(), kWaitMs);
    const QString expected[][2] = {
        {QString::fromStdString(cameras_[0].firmware), QString()},
        {QStringLiteral("Not Available"), QStringLiteral("Not Available: HTTP 500")},
        {QStringLiteral("Not Available"), QStringLiteral("Not Available: no answer in 1 s")}};
    for (int i = 0; i < 3; ++i) {
      const std::vector<int> rows = RowsOf(list, cameras_[static_cast<size_t>(i)].ip);
      QCOMPARE(rows.size(), size_t{1});
      const QModelIndex cell = list->model()->index(rows[0], orv::CameraListModel::kFirmwareColumn);
      QTRY_COMPARE_WITH_TIMEOUT(cell.data().toString(), expected[i][0], kWaitMs);
      if (!expected[i][1].isEmpty()) QCOMPARE(cell.data(Qt::ToolTipRole).toString(), expected[i][1]);
    }
  }

  // A ProbeMatches flood lists a bounded number of rows and says in the status bar what
  // it dropped.
  void aFloodIsCappedAndSaid() {
    auto cameras = lab::MakeCameras(kNet, 1, 20);
    cameras[0].extra = "onvif=only ws_flood=400,40,1000";
    StartCameras(cameras);
    CMainFrame frame;
    frame.show();
    frame.RunDiscovery(0, 1);
    CCameraListCtrl* list = frame.View()->List();
    QVERIFY(QTest::qWaitFor([&] { return !frame.Engine().IsDiscoveryBusy(); }, kWaitMs));
    QVERIFY2(list->RowCount() <= 64, qPrintable(QString::number(list->RowCount())));
    const QString message = frame.statusBar()->currentMessage();
    QVERIFY2(message.contains(QStringLiteral("WS-Discovery entries dropped")), qPrintable(message));
  }

  // Closing the window during each misbehaviour ends it at once.
  void closeDuringHostileDiscovery_data() {
    QTest::addColumn<QString>("fields");
    QTest::newRow("ProbeMatch flood") << "onvif=only ws_flood=8000,40,1000";
    QTest::newRow("keep-alive datagrams") << "onvif=on ws_keepalive=500,60";
    QTest::newRow("repeated answers") << "onvif=on repeat=500,60";
    QTest::newRow("attribute flood") << "onvif=only onvif_attrs=1000000";
  }

  void closeDuringHostileDiscovery() {
    QFETCH(QString, fields);
    auto cameras = lab::MakeCameras(kNet, 2, 20);
    for (auto& c : cameras) c.extra = fields.toStdString();
    StartCameras(cameras);
    auto frame = std::make_unique<CMainFrame>();
    frame->show();
    QTimer::singleShot(700, frame.get(), [&] { frame->close(); });
    QElapsedTimer clock;
    clock.start();
    frame->RunDiscovery(1, 1);
    QTRY_VERIFY(frame->isHidden());
    const qint64 hidden = clock.elapsed() - 700;
    QElapsedTimer destroy;
    destroy.start();
    frame.reset();
    const qint64 took = hidden + destroy.elapsed();
    std::printf("close during %s: %lld ms\n", qPrintable(fields), static_cast<long long>(took));
    QVERIFY2(took < kCloseLimitMs, qPrintable(QString::number(took)));
  }
};

QTEST_MAIN(HostileDiscoveryTest)
#include "HostileDiscovery_test.moc"
