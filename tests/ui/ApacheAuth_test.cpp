// The windows against Apache httpd (ApacheCameras.h), a web server we did not write: one
// camera that asks for mod_auth_digest and one that asks for mod_auth_basic, both over plain
// HTTP, found by the Configuration pane's unicast discovery. A full discovery, a reboot and a
// firmware update from the window: the Digest camera never sees Basic, and the Basic camera
// sees no password at all, since nobody said it may have one.

#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "ApacheCameras.h"
#include "LabCameras.h"
#include "MemoryCredentialStore.h"
#include "NetLab.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CConfigDlgBar.h"
#include "ui/CIPAddressCtrlEx.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"

using orv::CMainFrame;
using orv::MessageBox;
namespace ids = orv::ids;
namespace lab = orv::lab;

namespace {

constexpr int kNet = 58;
constexpr int kDigestHost = 11;
constexpr int kBasicHost = 12;

std::string Where(int host) { return lab::SubnetAddress(kNet, host) + ":80"; }

}  // namespace

class ApacheAuthTest : public QObject {
  Q_OBJECT

 private:
  lab::NetLab lab_;
  lab::NetLab::Network* net_ = nullptr;
  lab::ApacheCameras apache_;
  QTemporaryDir temp_;

  std::vector<lab::ApacheRequest> RequestsOf(int host) const {
    std::vector<lab::ApacheRequest> out;
    for (const lab::ApacheRequest& r : apache_.Requests())
      if (r.camera == Where(host)) out.push_back(r);
    return out;
  }

 private Q_SLOTS:
  void initTestCase() {
    if (!lab::ApacheCameras::Installed()) QSKIP("apache2 is not installed");
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    MessageBox::Intercept(true);
    orv::FileDialog::Intercept(true);
    QVERIFY(temp_.isValid());
    std::string error;
    const lab::NetworkPlace place = lab::LabNetwork(kNet);
    net_ = lab_.AddNetwork(place.pc_address, place.cam_address, place.prefix, &error);
    QVERIFY2(net_, error.c_str());
    QVERIFY2(apache_.Start(
                 *net_,
                 {{"digest", lab::SubnetAddress(kNet, kDigestHost), 80, false, true, "02:00:00:58:00:11", "APDIGEST"},
                  {"basic", lab::SubnetAddress(kNet, kBasicHost), 80, false, false, "02:00:00:58:00:12", "APBASIC"}},
                 "camadm", "orv4pw", &error),
             error.c_str());
  }

  void discoveryRebootAndFirmwareFromTheWindow() {
    auto frame = std::make_unique<CMainFrame>();
    frame->SetCredentialStore(std::make_unique<orv::test::MemoryCredentialStore>());
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    frame->SetChecksEnabled(false);
    // The Configuration pane: unicast discovery of the two addresses, port 80.
    orv::CConfigDlgBar* pane = frame->ConfigPane();
    QVERIFY(pane);
    auto* unicast = pane->findChild<QCheckBox*>(ids::ControlName(ids::IDC_UNICAST_CHECK));
    QVERIFY(unicast);
    QTest::mouseClick(unicast, Qt::LeftButton, {}, QPoint(6, unicast->height() / 2));
    QTRY_VERIFY(pane->UnicastFlag());
    pane->findChild<orv::CIPAddressCtrlEx*>(ids::ControlName(ids::IDC_RANGE_FROM))
        ->SetText(QString::fromStdString(lab::SubnetAddress(kNet, kDigestHost)));
    pane->findChild<orv::CIPAddressCtrlEx*>(ids::ControlName(ids::IDC_RANGE_TO))
        ->SetText(QString::fromStdString(lab::SubnetAddress(kNet, kBasicHost)));

    frame->RunDiscovery(1, 1);
    orv::CCameraListCtrl* list = frame->View()->List();
    QVERIFY(QTest::qWaitFor([&] { return list->RowCount() >= 2 && !frame->Engine().IsDiscoveryBusy(); }, 15000));
    QTRY_COMPARE_WITH_TIMEOUT(list->CellText(0, 7), QStringLiteral("1.4.69"), 10000);
    // The Basic camera, told no password, is listed by its address and says why; it saw the
    // question and nothing more.
    QCOMPARE(list->RowCount(), 2);
    QCOMPARE(list->CellText(0, 0), QString::fromStdString(lab::SubnetAddress(kNet, kDigestHost)));
    QCOMPARE(list->CellText(1, 0), QString::fromStdString(lab::SubnetAddress(kNet, kBasicHost)));
    QCOMPARE(list->CellText(1, 7), QStringLiteral("Basic refused"));
    const auto basic = RequestsOf(kBasicHost);
    QVERIFY(!basic.empty());
    for (const lab::ApacheRequest& r : basic) {
      QCOMPARE(r.authorization, std::string());
      QCOMPARE(r.status, 401);
    }

    // A reboot of both: the Basic camera gets no password until the question after the
    // batch is answered Yes; then the reboot goes again, to it alone, with Basic.
    MessageBox::ClearShown();
    list->SelectAllRows();
    MessageBox::QueueAnswer(true);  // the confirmation
    MessageBox::QueueAnswer(true);  // Basic over plain HTTP: yes, to this camera
    frame->OnCommand(ids::ID_REBOOT);
    QTRY_VERIFY_WITH_TIMEOUT(!frame->BatchKind() && MessageBox::Shown().size() >= 4, 30000);
    QCOMPARE(list->CellText(0, 9), QStringLiteral("Success"));
    QCOMPARE(list->CellText(1, 9), QStringLiteral("Success"));
    QVERIFY2(MessageBox::Shown()[1].text.startsWith(QStringLiteral("1 camera accepts only Basic authentication")),
             qPrintable(MessageBox::Shown()[1].text));
    const auto allowed = RequestsOf(kBasicHost);
    QVERIFY(allowed.size() > basic.size());
    for (size_t k = basic.size(); k < allowed.size(); ++k)
      if (!allowed[k].authorization.empty()) QCOMPARE(allowed[k].authorization.rfind("Basic ", 0), size_t{0});
    QCOMPARE(allowed.back().target, std::string("/PSIA/System/reboot"));
    QCOMPARE(allowed.back().status, 200);
    list->clearSelection();
    list->selectRow(0);

    const std::string image(150000, 'W');
    const QString path = temp_.filePath(QStringLiteral("camera-fw.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(image.data(), static_cast<qint64>(image.size()));
    file.close();
    orv::FileDialog::QueueFileName(path);
    MessageBox::QueueAnswer(true);
    MessageBox::QueueAnswer(true);
    frame->OnCommand(ids::ID_FIRMWARE_UPDATE);
    QTRY_VERIFY_WITH_TIMEOUT(!frame->BatchKind(), 30000);
    QCOMPARE(list->CellText(0, 9), QStringLiteral("Success"));
    // The firmware update of the Digest camera asked nothing about Basic.
    for (size_t k = 4; k < MessageBox::Shown().size(); ++k)
      QVERIFY2(!MessageBox::Shown()[k].text.contains(QStringLiteral("Basic")), qPrintable(MessageBox::Shown()[k].text));

    // Challenge first, then Digest only; the reboot and the image went once each.
    const auto digest = RequestsOf(kDigestHost);
    QVERIFY(!digest.empty());
    QCOMPARE(digest[0].authorization, std::string());
    size_t reboots = 0, images = 0;
    for (const lab::ApacheRequest& r : digest) {
      QVERIFY2(r.authorization.empty() || r.authorization.rfind("Digest ", 0) == 0, r.authorization.c_str());
      if (r.method == "PUT" && r.target == "/PSIA/System/reboot") reboots += r.status == 200;
      if (r.method == "PUT" && r.target == "/PSIA/System/updateFirmware") {
        ++images;
        QCOMPARE(r.status, 200);
        QVERIFY(r.received >= static_cast<long long>(image.size()));
      }
    }
    QCOMPARE(reboots, size_t{1});
    QCOMPARE(images, size_t{1});
    // Nothing more reached the Basic camera.
    QCOMPARE(RequestsOf(kBasicHost).size(), allowed.size());
  }
};

QTEST_MAIN(ApacheAuthTest)
#include "ApacheAuth_test.moc"
