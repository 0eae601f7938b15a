// One lab with every kind of camera a site has, met from the main window and from the
// command-line tool: a camera that answers by unicast, one on a foreign subnet without a
// gateway that can only answer by broadcast, an ONVIF-only camera, one that speaks both
// protocols, and a computer answering WS-Discovery. One quick discovery lists the four
// cameras once each and never the computer; the stranded camera is brought into the PC's
// subnet by datagram from the configuration pane; the ONVIF camera is rebooted.

#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <cstdlib>
#include <set>

#include "LabCameras.h"
#include "ListRows.h"
#include "NetLab.h"
#include "model/DeviceCredentials.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CConfigDlgBar.h"
#include "ui/CEditIPSub.h"
#include "ui/CIPAddressCtrlEx.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/CameraListModel.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"

using orv::CameraListModel;
using orv::CCameraListCtrl;
using orv::CConfigDlgBar;
using orv::CIPAddressCtrlEx;
using orv::CMainFrame;
using orv::MessageBox;
namespace ids = orv::ids;
namespace lab = orv::lab;

namespace {

constexpr int kNet = 44;
constexpr int kWaitMs = 30000;
enum Camera { kUnicast, kForeign, kOnvifOnly, kBoth, kCount };

}  // namespace

class EveryKindOfCameraTest : public QObject {
  Q_OBJECT

 private:
  lab::NetLab lab_;
  lab::NetLab::Network* net_ = nullptr;
  std::vector<lab::LabCamera> cameras_;

  bool WaitBatch(CMainFrame& frame, size_t boxes) {
    return QTest::qWaitFor([&] { return MessageBox::Shown().size() >= boxes && !frame.BatchKind(); }, kWaitMs);
  }

 private Q_SLOTS:
  void initTestCase() {
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    MessageBox::Intercept(true);
    orv::FileDialog::Intercept(true);
    QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).setValue(QStringLiteral("Check/enabled"), false);
    cameras_ = lab::MakeCameras(kNet, kCount, 20);
    for (auto& camera : cameras_) camera.port = 80;
    cameras_[kForeign].ip = "192.168.77.5";  // set up for another site, no gateway
    cameras_[kForeign].gateway = "0.0.0.0";
    cameras_[kForeign].extra = "answer=route";
    cameras_[kOnvifOnly].extra = "onvif=only";
    cameras_[kBoth].extra = "onvif=on";
    std::string error;
    net_ = lab::StartCameras(lab_, kNet, cameras_, &error);
    QVERIFY2(net_, error.c_str());
    // The computer: Debian's WS-Discovery responder, up before the discovery starts.
    QVERIFY(lab_.StartInCameraNamespace(*net_, {"wsdd", "-4", "-t", "-i", net_->cam_address, "-n", "LABPC"}));
    QVERIFY(QTest::qWaitFor(
        [&] {
          std::string out;
          lab::RunProgram({"ip", "netns", "exec", net_->ns, "ss", "-Hlun", "sport", "=", ":3702"}, &out);
          return !out.empty();
        },
        10000));
  }

  // The same lab from the command-line tool, run as its own process.
  void oneDiscoveryFromTheCommandLine() {
    std::string out;
    QCOMPARE(lab::RunProgram({ORVANDEL_CLI_PATH, "discover", "--json"}, &out), 0);
    for (const std::string& ip :
         {cameras_[kUnicast].ip, cameras_[kForeign].ip, cameras_[kOnvifOnly].ip, cameras_[kBoth].ip})
      QVERIFY2(out.find("\"" + ip + "\"") != std::string::npos, (ip + "\n" + out).c_str());
    QVERIFY2(out.find("\"" + net_->cam_address + "\"") == std::string::npos, out.c_str());
    QVERIFY2(out.find("\"found_by\": [\"broadcast\", \"onvif\"]") != std::string::npos, out.c_str());
  }

  void oneDiscoveryFromTheWindowThenEachCameraIsReached() {
    CMainFrame frame;
    frame.show();
    frame.RunDiscovery(0, 1);
    CCameraListCtrl* list = frame.View()->List();
    QVERIFY(QTest::qWaitFor([&] { return !frame.Engine().IsDiscoveryBusy() && list->RowCount() >= kCount; }, kWaitMs));
    QTest::qWait(300);  // nothing more comes in late
    QCOMPARE(list->RowCount(), int(kCount));
    std::set<QString> listed;
    for (int row = 0; row < list->RowCount(); ++row) listed.insert(list->CellText(row, 0));
    std::set<QString> expected;
    for (const auto& camera : cameras_) expected.insert(QString::fromStdString(camera.ip));
    QCOMPARE(listed, expected);
    QCOMPARE(RowOf(list, net_->cam_address), -1);  // the computer is not a camera
    const int found_by = CameraListModel::kFoundByColumn;
    QCOMPARE(list->CellText(RowOf(list, cameras_[kUnicast].ip), found_by), QStringLiteral("broadcast"));
    QCOMPARE(list->CellText(RowOf(list, cameras_[kForeign].ip), found_by), QStringLiteral("broadcast"));
    QCOMPARE(list->CellText(RowOf(list, cameras_[kOnvifOnly].ip), found_by), QStringLiteral("onvif"));
    QCOMPARE(list->CellText(RowOf(list, cameras_[kBoth].ip), found_by), QStringLiteral("broadcast, onvif"));

    // The stranded camera gets an address of the PC's subnet, typed into the pane.
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    ClickRow(list, RowOf(list, cameras_[kForeign].ip));
    CConfigDlgBar* pane = frame.ConfigPane();
    QTRY_VERIFY(pane->IsCameraShown());
    QCOMPARE(pane->IpText(), QString::fromStdString(cameras_[kForeign].ip));
    QTest::mouseClick(pane->findChild<QRadioButton*>(ids::ControlName(ids::IDC_MODE_STATIC)), Qt::LeftButton);
    auto* ip = pane->findChild<CIPAddressCtrlEx*>(ids::ControlName(ids::IDC_IP_ADDRESS));
    QVERIFY(ip);
    // Into the first octet, then as a user types: Tab to the mask, Tab to the gateway.
    QTest::mouseClick(ip->Field(0), Qt::LeftButton);
    const QString typed =
        QString::fromStdString(lab::SubnetAddress(kNet, 77) + "\t255.255.255.0\t" + lab::SubnetAddress(kNet, 1));
    for (QChar c : typed) {
      QWidget* focus = QApplication::focusWidget();
      QVERIFY(focus);
      if (c == QLatin1Char('\t'))
        QTest::keyClick(focus, Qt::Key_Tab);
      else
        QTest::keyClicks(focus, QString(c));
    }
    QCOMPARE(pane->IpText(), QString::fromStdString(lab::SubnetAddress(kNet, 77)));
    QCOMPARE(pane->MaskText(), QStringLiteral("255.255.255.0"));
    QCOMPARE(pane->GatewayText(), QString::fromStdString(lab::SubnetAddress(kNet, 1)));
    MessageBox::ClearShown();
    QTest::mouseClick(pane->findChild<QPushButton*>(ids::ControlName(ids::IDC_IP_UPDATE_BUTTON)), Qt::LeftButton);
    QVERIFY(WaitBatch(frame, 2));
    QCOMPARE(MessageBox::Shown()[1].text, QStringLiteral("Completed"));
    const auto setip = lab::LogLines(net_->log_path, "setip ");
    QCOMPARE(setip.size(), size_t{1});
    QCOMPARE(lab::LogField(setip[0], "mac"), cameras_[kForeign].MacText());
    QCOMPARE(lab::LogField(setip[0], "ip"), lab::SubnetAddress(kNet, 77));
    QCOMPARE(lab::LogField(setip[0], "answer"), std::string("ack"));  // heard by broadcast
    const int moved = RowOf(list, lab::SubnetAddress(kNet, 77));
    QVERIFY(moved >= 0);
    QCOMPARE(list->CellText(moved, 9), QStringLiteral("Success"));

    // The ONVIF-only camera is rebooted over ONVIF.
    ClickRow(list, RowOf(list, cameras_[kOnvifOnly].ip));
    MessageBox::ClearShown();
    frame.OnCommand(ids::ID_REBOOT);
    QVERIFY(WaitBatch(frame, 2));
    QCOMPARE(MessageBox::Shown()[0].text, QStringLiteral("Reboot selected cameras?\n[Total 1]"));
    QCOMPARE(list->CellText(RowOf(list, cameras_[kOnvifOnly].ip), 9), QStringLiteral("Success"));
    const auto onvif = lab::LogLines(net_->log_path, "onvif ");
    QVERIFY(!onvif.empty());
    QCOMPARE(lab::LogField(onvif.back(), "action"), std::string("tds:SystemReboot"));
    QCOMPARE(lab::LogField(onvif.back(), "status"), std::string("200"));
  }
};

QTEST_MAIN(EveryKindOfCameraTest)
#include "EveryKindOfCamera_test.moc"
