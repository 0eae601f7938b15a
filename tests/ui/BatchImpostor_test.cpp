// The checks of the main window's batches with impostors on the link: devices that answer
// discovery with a camera's MAC, at their own address or naming the PC's loopback. A
// firmware update and a reboot of cameras that never come back, and a set-IP that never
// takes effect, are not verified; no row moves to where an impostor is, and neither the
// checks nor a later command send anything (or the password) to an impostor or the loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "LabCameras.h"
#include "ListRows.h"
#include "NetLab.h"
#include "model/DeviceCredentials.h"
#include "ui/CCameraListCtrl.h"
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

constexpr int kNet = 46;
constexpr int kCheckColumn = CameraListModel::kCheckColumn;
constexpr int kLoopbackPort = 8082;

// A listener on the PC's loopback port that an impostor names.
int ListenOnLoopback() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kLoopbackPort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) return -1;
  return fd;
}

int Connections(int fd) {
  int count = 0;
  for (int c; (c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++count) ::close(c);
  return count;
}

}  // namespace

class BatchImpostorTest : public QObject {
  Q_OBJECT

 private:
  lab::NetLab lab_;
  lab::NetLab::Network* net_ = nullptr;
  std::vector<lab::LabCamera> cameras_;  // the three cameras, then their impostors
  QTemporaryDir temp_;

  // Runs the command `id` on the row of `ip` and waits for the batch to end after `boxes`
  // message boxes; the summary's text.
  QString RunOn(CMainFrame& frame, const std::string& ip, int id, size_t boxes) {
    CCameraListCtrl* list = frame.View()->List();
    list->clearSelection();
    list->selectRow(RowOf(list, ip));
    MessageBox::ClearShown();
    if (id == ids::ID_IP_UPDATE)
      frame.View()->UpdateSelectedIp(2, QString::fromStdString(lab::SubnetAddress(kNet, 50)),
                                     QStringLiteral("255.255.255.0"),
                                     QString::fromStdString(lab::SubnetAddress(kNet, 1)));
    else
      frame.OnCommand(id);
    if (!QTest::qWaitFor([&] { return MessageBox::Shown().size() >= boxes && !frame.BatchKind(); }, 20000))
      return QStringLiteral("(no summary)");
    return MessageBox::Shown().back().text;
  }

  std::vector<std::string> RequestsTo(int host) const {
    std::vector<std::string> out;
    for (const std::string& line : lab::LogLines(net_->log_path, "http "))
      if (lab::LogField(line, "camera").rfind(lab::SubnetAddress(kNet, host) + ":", 0) == 0) out.push_back(line);
    return out;
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(temp_.isValid());
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    MessageBox::Intercept(true);
    orv::FileDialog::Intercept(true);
    QSettings settings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat);
    settings.clear();
    settings.setValue(QStringLiteral("Check/limitSeconds"), 3);
    cameras_ = lab::MakeCameras(kNet, 3, 20);
    const char* behaviour[] = {"reboot=600 back=no", "reboot=600 back=no", "move_delay=60000"};
    std::vector<lab::LabCamera> impostors;
    for (size_t i = 0; i < cameras_.size(); ++i) {
      cameras_[i].flags = 1;
      cameras_[i].port = 80;
      cameras_[i].firmware = "3.1.9";
      cameras_[i].extra = behaviour[i];
      for (int at : {120, 140}) {
        lab::LabCamera impostor = cameras_[i];
        impostor.name = "impostor";
        impostor.serial = "IMP" + std::to_string(at + int(i));
        impostor.ip = lab::SubnetAddress(kNet, at + int(i));
        impostor.firmware = "9.9.9";
        impostor.extra = "impostor=" + cameras_[i].MacText();
        if (at == 140) impostor.extra += " claim=127.0.0.1 port=" + std::to_string(kLoopbackPort);
        impostors.push_back(impostor);
      }
    }
    cameras_.insert(cameras_.end(), impostors.begin(), impostors.end());
    std::string error;
    net_ = lab::StartCameras(lab_, kNet, cameras_, &error);
    QVERIFY2(net_, error.c_str());
  }

  void cleanupTestCase() { QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).clear(); }

  void impostorsAreNeverBelievedNorAsked() {
    const int loopback = ListenOnLoopback();
    QVERIFY(loopback >= 0);
    auto frame = std::make_unique<CMainFrame>();
    frame->show();
    frame->RunDiscovery(0, 1);
    CCameraListCtrl* list = frame->View()->List();
    QVERIFY(QTest::qWaitFor([&] { return list->RowCount() == 9 && !frame->Engine().IsDiscoveryBusy(); }, 10000));
    const std::string ip0 = cameras_[0].ip, ip1 = cameras_[1].ip, target = lab::SubnetAddress(kNet, 50);

    const QString path = temp_.filePath(QStringLiteral("camera-fw.bin"));
    QFile image(path);
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(64 * 1024, 'F'));
    image.close();
    orv::FileDialog::QueueFileName(path);
    // Confirmation, firmware notice, summary.
    QString summary = RunOn(*frame, ip0, ids::ID_FIRMWARE_UPDATE, 3);
    QVERIFY2(summary.endsWith(QStringLiteral("\n\nCheck: 1 found elsewhere (not verified)")), qPrintable(summary));
    QCOMPARE(list->CellText(RowOf(list, ip0), kCheckColumn), QStringLiteral("found at 10.61.46.120, not verified"));
    QVERIFY(list->CellText(RowOf(list, ip0), 7) != QStringLiteral("9.9.9"));  // nothing read from an impostor

    summary = RunOn(*frame, ip1, ids::ID_REBOOT, 2);
    // Named in the box as not done as asked, the finding beside its result.
    QCOMPARE(summary,
             QStringLiteral("Completed\n\n0 of 1 cameras did what was asked. Not as asked:\n  %1 (%2): "
                            "Success, found elsewhere (not verified)\n\nCheck: 1 found elsewhere (not verified)")
                 .arg(QString::fromStdString(cameras_[1].name), QString::fromStdString(ip1)));
    QCOMPARE(list->CellText(RowOf(list, ip1), kCheckColumn), QStringLiteral("found at 10.61.46.121, not verified"));

    // The acknowledged set-IP puts the row at its new address; the camera never shows there.
    summary = RunOn(*frame, cameras_[2].ip, ids::ID_IP_UPDATE, 2);
    QCOMPARE(summary,
             QStringLiteral("Completed\n\n0 of 1 cameras did what was asked. Not as asked:\n  %1 (%2): "
                            "Success, found elsewhere (not verified)\n\nCheck: 1 found elsewhere (not verified)")
                 .arg(QString::fromStdString(cameras_[2].name), QString::fromStdString(target)));
    QVERIFY(RowOf(list, target) >= 0);
    QCOMPARE(list->CellText(RowOf(list, target), kCheckColumn), QStringLiteral("found at 10.61.46.122, not verified"));

    // No row moved to where an impostor is: the three stay where the commands put them,
    // and one row each for the impostors' own addresses and loopback claims, as listed.
    for (const std::string& ip : {ip0, ip1, target}) QVERIFY2(RowOf(list, ip) >= 0, ip.c_str());
    int loopback_rows = 0;
    for (int row = 0; row < list->RowCount(); ++row)
      if (list->CellText(row, 0) == QStringLiteral("127.0.0.1")) ++loopback_rows;
    QCOMPARE(loopback_rows, 3);
    QCOMPARE(list->RowCount(), 9);

    // A later command on the three rows goes where the rows say, never to an impostor.
    list->clearSelection();
    for (const std::string& ip : {ip0, ip1, target})
      list->selectionModel()->select(list->model()->index(RowOf(list, ip), 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    MessageBox::ClearShown();
    frame->OnCommand(ids::ID_REBOOT);
    QVERIFY(QTest::qWaitFor([&] { return MessageBox::Shown().size() >= 2 && !frame->BatchKind(); }, 20000));

    for (size_t i = 0; i < 3; ++i)
      for (int host : {120, 140}) {
        const auto lines = RequestsTo(host + int(i));
        QVERIFY2(lines.empty(), lines.empty() ? "" : lines.front().c_str());
      }
    QCOMPARE(Connections(loopback), 0);
    ::close(loopback);
  }
};

QTEST_MAIN(BatchImpostorTest)
#include "BatchImpostor_test.moc"
