// The configuration pane: its state at start, the enabling rules, the unicast range and
// filter, how a camera is shown (and when it is not refilled), and "IP Update".

#include "ui/CConfigDlgBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "FakeCommandTarget.h"
#include "base/Ipv4.h"
#include "discovery/DiscoveryEngine.h"
#include "ui/CEditIPSub.h"
#include "ui/CIPAddressCtrlEx.h"

using orv::CameraRecordPtr;
using orv::CConfigDlgBar;
using orv::CIPAddressCtrlEx;

namespace {
template <typename T>
T* Control(const QWidget& pane, const orv::ids::ControlId& id) {
  return pane.findChild<T*>(orv::ids::ControlName(id));
}

CameraRecordPtr MakeCamera(const char* ip, const char* mode, const char* serial = "SN1") {
  CameraRecordPtr record = orv::CreateCameraRecord();
  orv::CopyText(record->ip_address, ip);
  orv::CopyText(record->ip_mode, mode);
  orv::CopyText(record->serial_number, serial);
  orv::CopyText(record->mac_text, "00:11:22:33:44:55");
  orv::CopyText(record->local_address, "192.168.0.10");
  record->subnet_mask = orv::ParseDottedNet("255.255.255.0");
  record->gateway = orv::ParseDottedNet("192.168.0.1");
  return record;
}

void Tick(CConfigDlgBar& pane, bool on) { Control<QCheckBox>(pane, orv::ids::IDC_UNICAST_CHECK)->setChecked(on); }
}  // namespace

class CConfigDlgBarTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void stateAtStart() {
    using namespace orv::ids;
    CConfigDlgBar pane;
    QCOMPARE(Control<CIPAddressCtrlEx>(pane, IDC_RANGE_FROM)->Text(), QStringLiteral("192.168.0.1"));
    QCOMPARE(Control<CIPAddressCtrlEx>(pane, IDC_RANGE_TO)->Text(), QStringLiteral("192.168.0.255"));
    QVERIFY(Control<QCheckBox>(pane, IDC_UNICAST_CHECK)->isEnabled());
    QVERIFY(!Control<QCheckBox>(pane, IDC_UNICAST_CHECK)->isChecked());
    for (const ControlId& id :
         {IDC_RANGE_FROM, IDC_RANGE_TO, IDC_PC_IP_ADDRESS, IDC_SERIAL_NO, IDC_MAC_ADDRESS, IDC_MODE_APIPA,
          IDC_MODE_DHCP, IDC_MODE_STATIC, IDC_IP_ADDRESS, IDC_SUBNET_MASK, IDC_GATEWAY, IDC_IP_UPDATE_BUTTON}) {
      QWidget* control = Control<QWidget>(pane, id);
      QVERIFY2(control != nullptr, id.name);
      QVERIFY2(!control->isEnabled(), id.name);
    }
    QVERIFY(Control<QLineEdit>(pane, IDC_SERIAL_NO)->text().isEmpty());
    QVERIFY(!pane.IsCameraShown());
    QCOMPARE(pane.AddressingMode(), 0);
    const CConfigDlgBar::Range range = pane.GetRange();
    QVERIFY(!range.unicast);
    QCOMPARE(range.start, 0u);
    QCOMPARE(range.end, 0u);
  }

  void unicastSwitchEnablesTheRange() {
    using namespace orv::ids;
    CConfigDlgBar pane;
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QTest::mouseClick(Control<QCheckBox>(pane, IDC_UNICAST_CHECK), Qt::LeftButton, {},
                      QPoint(6, Control<QCheckBox>(pane, IDC_UNICAST_CHECK)->height() / 2));
    QTRY_VERIFY(Control<CIPAddressCtrlEx>(pane, IDC_RANGE_FROM)->isEnabled());
    QVERIFY(Control<CIPAddressCtrlEx>(pane, IDC_RANGE_TO)->isEnabled());
    const CConfigDlgBar::Range range = pane.GetRange();
    QVERIFY(range.unicast);
    QCOMPARE(range.start, orv::ParseDottedHost("192.168.0.1"));
    QCOMPARE(range.end, orv::ParseDottedHost("192.168.0.255"));
    Tick(pane, false);
    QTRY_VERIFY(!Control<CIPAddressCtrlEx>(pane, IDC_RANGE_FROM)->isEnabled());
  }

  void rangeFilter_data() {
    QTest::addColumn<bool>("unicast");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<bool>("outside");
    QTest::newRow("off lets all in") << false << "192.168.0.1"
                                     << "192.168.0.255"
                                     << "192.168.1.7" << false;
    QTest::newRow("other subnet") << true << "192.168.0.1"
                                  << "192.168.0.255"
                                  << "192.168.1.7" << true;
    QTest::newRow("inside") << true << "192.168.0.1"
                            << "192.168.0.255"
                            << "192.168.0.200" << false;
    QTest::newRow("unsigned compare") << true << "10.0.0.1"
                                      << "200.0.0.1"
                                      << "192.168.0.5" << false;
    QTest::newRow("below From") << true << "10.0.0.5"
                                << "10.0.0.9"
                                << "10.0.0.4" << true;
    QTest::newRow("equals To") << true << "10.0.0.5"
                               << "10.0.0.9"
                               << "10.0.0.9" << false;
    QTest::newRow("unparsable camera") << true << "10.0.0.5"
                                       << "10.0.0.9"
                                       << "cam.local" << true;
  }

  // The port list of a range scan: offered, typed, refused when it is not one.
  void rangePorts_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QList<int>>("ports");
    QTest::addColumn<QList<int>>("tls");  // 1 for an HTTPS port
    QTest::newRow("one") << "8080"
                         << "8080" << QList<int>{8080} << QList<int>{0};
    QTest::newRow("two") << "80,8080"
                         << "80, 8080" << QList<int>{80, 8080} << QList<int>{0, 0};
    QTest::newRow("spaces") << " 81  82 "
                            << "81, 82" << QList<int>{81, 82} << QList<int>{0, 0};
    QTest::newRow("https") << "80 HTTPS https:8443"
                           << "80, https, https:8443" << QList<int>{80, 443, 8443} << QList<int>{0, 1, 1};
    QTest::newRow("not a port") << "8a0"
                                << "80" << QList<int>{80} << QList<int>{0};
    QTest::newRow("too large") << "70000"
                               << "80" << QList<int>{80} << QList<int>{0};
    QTest::newRow("empty") << ""
                           << "80" << QList<int>{80} << QList<int>{0};
  }
  void rangePorts() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QList<int>, ports);
    QFETCH(QList<int>, tls);
    CConfigDlgBar pane;
    auto* combo = Control<QComboBox>(pane, orv::ids::IDC_RANGE_PORTS);
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), QStringLiteral("80"));
    QCOMPARE(combo->findText(QStringLiteral("80, 8080")), 1);
    QVERIFY(!combo->isEnabled());
    Tick(pane, true);
    QTRY_VERIFY(combo->isEnabled());
    combo->lineEdit()->selectAll();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(combo->lineEdit(), typed);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QCOMPARE(combo->currentText(), shown);
    const auto range = pane.GetRange();
    QList<int> got_ports, got_tls;
    for (const orv::RangePort& p : range.ports) {
      got_ports << p.port;
      got_tls << (p.tls ? 1 : 0);
    }
    QCOMPARE(got_ports, ports);
    QCOMPARE(got_tls, tls);
  }

  // The protocol choice of a broadcast discovery: All until changed; not for a range scan.
  void protocolChoice() {
    CConfigDlgBar pane;
    auto* combo = Control<QComboBox>(pane, orv::ids::IDC_DISCOVERY_PROTOCOL);
    QVERIFY(combo);
    QCOMPARE(pane.Protocols(), orv::kProtocolAll);
    QVERIFY(combo->isEnabled());
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(pane.Protocols(), orv::kProtocolBroadcast);
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(pane.Protocols(), orv::kProtocolOnvif);
    pane.SetProtocols(orv::kProtocolAll);
    QCOMPARE(combo->currentText(), QStringLiteral("All"));
    Tick(pane, true);
    QTRY_VERIFY(!combo->isEnabled());
  }

  void rangeFilter() {
    QFETCH(bool, unicast);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, camera);
    QFETCH(bool, outside);
    CConfigDlgBar pane;
    // The range is set as the user leaves it: To first, so From's mirroring does not undo it.
    Control<CIPAddressCtrlEx>(pane, orv::ids::IDC_RANGE_FROM)->SetText(from);
    Control<CIPAddressCtrlEx>(pane, orv::ids::IDC_RANGE_TO)->SetText(to);
    Tick(pane, unicast);
    auto record = MakeCamera(camera.toUtf8().constData(), "DHCP");
    QCOMPARE(pane.IsOutsideRange(*record), outside);
  }

  void showCameraMode_data() {
    QTest::addColumn<QString>("ip_mode");
    QTest::addColumn<int>("mode");
    QTest::newRow("apipa") << "apipa" << 0;
    QTest::newRow("dhcp") << "dhcp" << 1;
    QTest::newRow("DHCP") << "DHCP" << 1;
    QTest::newRow("static") << "static" << 2;
    QTest::newRow("empty") << "" << 2;
    QTest::newRow("other") << "PPPoE" << 2;
  }

  void showCameraMode() {
    using namespace orv::ids;
    QFETCH(QString, ip_mode);
    QFETCH(int, mode);
    CConfigDlgBar pane;
    auto record = MakeCamera("192.168.0.20", ip_mode.toUtf8().constData());
    pane.ShowCamera(record.get());
    QCOMPARE(pane.AddressingMode(), mode);
    const ControlId mode_buttons[] = {IDC_MODE_APIPA, IDC_MODE_DHCP, IDC_MODE_STATIC};
    QVERIFY(Control<QRadioButton>(pane, mode_buttons[mode])->isChecked());
    QCOMPARE(Control<QRadioButton>(pane, IDC_MODE_DHCP)->isChecked(), mode == 1);
    QVERIFY(Control<QRadioButton>(pane, IDC_MODE_APIPA)->isEnabled());
    QCOMPARE(Control<CIPAddressCtrlEx>(pane, IDC_IP_ADDRESS)->isEnabled(), mode == 2);
    QCOMPARE(pane.IpText(), QStringLiteral("192.168.0.20"));
    QCOMPARE(pane.MaskText(), QStringLiteral("255.255.255.0"));
    QCOMPARE(pane.GatewayText(), QStringLiteral("192.168.0.1"));
    QCOMPARE(Control<CIPAddressCtrlEx>(pane, IDC_PC_IP_ADDRESS)->Text(), QStringLiteral("192.168.0.10"));
    QCOMPARE(Control<QLineEdit>(pane, IDC_SERIAL_NO)->text(), QStringLiteral("SN1"));
    QCOMPARE(Control<QLineEdit>(pane, IDC_MAC_ADDRESS)->text(), QStringLiteral("00:11:22:33:44:55"));
    QVERIFY(!Control<QLineEdit>(pane, IDC_SERIAL_NO)->isEnabled());
    QVERIFY(!Control<CIPAddressCtrlEx>(pane, IDC_PC_IP_ADDRESS)->isEnabled());
  }

  void choosingStaticEnablesTheAddresses() {
    using namespace orv::ids;
    CConfigDlgBar pane;
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    auto record = MakeCamera("192.168.0.20", "dhcp");
    pane.ShowCamera(record.get());
    QVERIFY(!Control<CIPAddressCtrlEx>(pane, IDC_GATEWAY)->isEnabled());
    auto* static_button = Control<QRadioButton>(pane, IDC_MODE_STATIC);
    QTest::mouseClick(static_button, Qt::LeftButton, {}, QPoint(6, static_button->height() / 2));
    QCOMPARE(pane.AddressingMode(), 2);
    QVERIFY(Control<CIPAddressCtrlEx>(pane, IDC_GATEWAY)->isEnabled());
    QVERIFY(static_button->isChecked());
    QVERIFY(!Control<QRadioButton>(pane, IDC_MODE_DHCP)->isChecked());
  }

  void sameCameraKeepsWhatWasTyped() {
    CConfigDlgBar pane;
    auto a = MakeCamera("192.168.0.20", "static", "A");
    auto b = MakeCamera("192.168.0.30", "static", "B");
    pane.ShowCamera(a.get());
    auto* ip = pane.findChild<CIPAddressCtrlEx*>(orv::ids::ControlName(orv::ids::IDC_IP_ADDRESS));
    ip->SetText(QStringLiteral("10.9.9.9"));
    pane.ShowCamera(a.get());
    QCOMPARE(pane.IpText(), QStringLiteral("10.9.9.9"));
    pane.ShowCamera(b.get());
    pane.ShowCamera(a.get());
    QCOMPARE(pane.IpText(), QStringLiteral("192.168.0.20"));
  }

  void forgottenCameraIsClearedAndRefilled() {
    CConfigDlgBar pane;
    pane.SetSelectionCount(1);
    auto camera = MakeCamera("192.168.0.20", "static", "OLD");
    pane.ShowCamera(camera.get());
    auto* button = pane.findChild<QPushButton*>(orv::ids::ControlName(orv::ids::IDC_IP_UPDATE_BUTTON));
    QVERIFY(button->isEnabled());
    pane.ForgetShownCamera();  // the frame deletes the records of the last discovery
    // Nothing of the gone camera stays, and there is nothing to update.
    QVERIFY(!pane.IsCameraShown());
    auto* ip = pane.findChild<CIPAddressCtrlEx*>(orv::ids::ControlName(orv::ids::IDC_IP_ADDRESS));
    for (int i = 0; i < 4; ++i) QVERIFY(ip->Field(i)->text().isEmpty());
    QVERIFY(!button->isEnabled());
    // A record of the next discovery may be allocated where the deleted one was; it must
    // still refill the pane. Reusing the same object stands for that.
    orv::CopyText(camera->ip_address, "192.168.0.21");
    orv::CopyText(camera->ip_mode, "dhcp");
    pane.ShowCamera(camera.get());
    QCOMPARE(pane.IpText(), QStringLiteral("192.168.0.21"));
    QCOMPARE(pane.AddressingMode(), 1);
  }

  void ipUpdateFollowsThePoolAndPosts() {
    using namespace orv::ids;
    FakeCommandTarget frame;
    CConfigDlgBar pane;
    pane.SetCommandTarget(&frame);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    auto* button = Control<QPushButton>(pane, IDC_IP_UPDATE_BUTTON);
    QCOMPARE(button->text(), QStringLiteral("IP Update"));
    QVERIFY(!button->isEnabled());  // no camera shown
    auto record = MakeCamera("192.168.0.20", "dhcp");
    pane.ShowCamera(record.get());
    QVERIFY(!button->isEnabled());  // nothing selected in the list: nothing to update
    pane.SetSelectionCount(2);
    QVERIFY(button->isEnabled());
    frame.pool_idle = false;  // a device job is queued
    QTRY_VERIFY(!button->isEnabled());
    frame.pool_idle = true;
    QTRY_VERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(frame.posted, std::vector<int>{ID_IP_UPDATE});
  }

  void fromMirrorsIntoToInThePane() {
    CConfigDlgBar pane;
    auto* from = pane.findChild<CIPAddressCtrlEx*>(orv::ids::ControlName(orv::ids::IDC_RANGE_FROM));
    auto* to = pane.findChild<CIPAddressCtrlEx*>(orv::ids::ControlName(orv::ids::IDC_RANGE_TO));
    from->Field(0)->setText(QStringLiteral("10"));
    from->Field(3)->setText(QStringLiteral("7"));
    QCOMPARE(to->Text(), QStringLiteral("10.168.0.255"));
  }
};

QTEST_MAIN(CConfigDlgBarTest)
#include "CConfigDlgBar_test.moc"
