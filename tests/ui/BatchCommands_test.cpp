// The batch commands of the main window end to end against simulated cameras in network
// namespaces of the test's own: confirmations, one job per selected camera, the rows'
// results, exactly one summary per batch, the firmware file and the IP update rules.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <set>

#include "LabCameras.h"
#include "NetLab.h"
#include "model/DeviceCredentials.h"
#include "ops/ChangeLog.h"
#include "ops/FirmwareImage.h"
#include "ui/CBCGPProgressCtrlEx.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CConfigDlgBar.h"
#include "ui/CDiscoveryDlg.h"
#include "ui/CEditIPSub.h"
#include "ui/CFirmwareDlg.h"
#include "ui/CIPAddressCtrlEx.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"

using orv::CCameraListCtrl;
using orv::CConfigDlgBar;
using orv::CDiscoveryDlg;
using orv::CIPAddressCtrlEx;
using orv::CMainFrame;
using orv::MessageBox;
using orv::ShownBox;
namespace ids = orv::ids;
namespace lab = orv::lab;

namespace {

constexpr int kNet = 41;
constexpr int kBatchTimeoutMs = 30000;
const char kFirmwareNotice[] =
    "After the firmware is updated, an automatic rebooting will write the systems file. Please do not turn the "
    "camera off until the automatic rebooting has completed.\n\nIt normally takes about 2 minutes for the system "
    "to automatically reboot. If power shuts off during the system file writing process, please contact our "
    "technical support team.";

QStringList ResultColumn(CCameraListCtrl* list) {
  QStringList out;
  for (int row = 0; row < list->RowCount(); ++row) out << list->CellText(row, 9);
  return out;
}

}  // namespace

class BatchCommandsTest : public QObject {
  Q_OBJECT

 private:
  lab::NetLab lab_;
  lab::NetLab::Network* net_ = nullptr;
  std::vector<lab::LabCamera> cameras_;
  QTemporaryDir temp_;

  // A fresh frame that has found the three cameras (rows in address order) and selected them.
  std::unique_ptr<CMainFrame> FoundFrame() {
    auto frame = std::make_unique<CMainFrame>();
    frame->show();
    frame->RunDiscovery(0, 1);
    CCameraListCtrl* list = frame->View()->List();
    if (!QTest::qWaitFor([&] { return list->RowCount() == 3 && frame->Engine().IsDiscoveryBusy() == false; }, 10000))
      return nullptr;
    list->SelectAllRows();
    MessageBox::ClearShown();
    return frame;
  }

  // Waits for the one summary box of the batch (the box list then holds it last).
  bool WaitSummary(CMainFrame& frame, size_t boxes) {
    const bool done =
        QTest::qWaitFor([&] { return MessageBox::Shown().size() >= boxes && !frame.BatchKind(); }, kBatchTimeoutMs);
    // Nothing more may follow: the completion is judged again for a while, never twice.
    QTest::qWait(150);
    return done && MessageBox::Shown().size() == boxes;
  }

  // A firmware image "abc" in the scratch folder, queued as the file dialog's answer.
  bool QueueImage() {
    const QString path = temp_.filePath(QStringLiteral("abc.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("abc") != 3) return false;
    file.close();
    orv::FileDialog::QueueFileName(path);
    return true;
  }

  std::vector<std::string> SetIpLines() { return lab::LogLines(net_->log_path, "setip "); }
  // The set-IP lines in the order of the cameras: the jobs run side by side, so the log
  // holds them in whatever order they finished. A camera without a line gets "".
  std::vector<std::string> SetIpLinesByCamera() {
    const auto lines = SetIpLines();
    std::vector<std::string> ordered;
    for (const auto& camera : cameras_) {
      std::string found;
      for (const auto& line : lines)
        if (lab::LogField(line, "mac") == camera.MacText()) found = line;
      ordered.push_back(found);
    }
    return ordered;
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(temp_.isValid());
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    MessageBox::Intercept(true);
    orv::FileDialog::Intercept(true);
    // The batches as the original design runs them: no check after the commands (the
    // checks have a test of their own).
    QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).setValue(QStringLiteral("Check/enabled"), false);
    cameras_ = lab::MakeCameras(kNet, 3, 20);
    for (auto& camera : cameras_) camera.port = 80;
    cameras_[1].extra = "http=slow http_delay=1500";  // long enough to watch a running batch
    cameras_[2].extra = "http=refuse";                // the failing camera
    std::string error;
    net_ = lab_.AddNetwork(lab::SubnetAddress(kNet, 1), lab::SubnetAddress(kNet, 2), 24, &error);
    QVERIFY2(net_, error.c_str());
  }

  void init() {
    // Every test meets the cameras at their first addresses and with an empty log.
    lab_.StopCamsim(*net_);
    QFile::remove(QString::fromStdString(net_->log_path));
    std::string error;
    QVERIFY2(lab::ServeCameras(lab_, *net_, cameras_, &error), error.c_str());
    MessageBox::ClearShown();
  }

  void rebootAndResetThreeCamerasOneFailing_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("summary_caption");
    QTest::addColumn<QString>("target");
    QTest::newRow("reboot") << ids::ID_REBOOT << "Reboot selected cameras?\n[Total 3]"
                            << "Reboot"
                            << "Reboot"
                            << "/PSIA/System/reboot";
    QTest::newRow("factory default") << ids::ID_FACTORY_DEFAULT << "Reset selected cameras?\n[Total 3]"
                                     << "Factory default(Reset)"
                                     << "Factory default(Reset)"
                                     << "/cgi-bin/httpapi/system.cgi?svc=factoryReset&action=exec";
  }

  void rebootAndResetThreeCamerasOneFailing() {
    QFETCH(int, command);
    QFETCH(QString, confirmation);
    QFETCH(QString, caption);
    QFETCH(QString, summary_caption);
    QFETCH(QString, target);
    auto frame = FoundFrame();
    QVERIFY(frame);
    CCameraListCtrl* list = frame->View()->List();
    // The result cells in view, so that their bars exist when the jobs start.
    list->scrollTo(list->model()->index(1, 9));
    QTRY_VERIFY(list->ProgressBarFor(list->RecordAt(1)));
    frame->OnCommand(command);
    QCOMPARE(MessageBox::Shown().size(), size_t{1});
    QCOMPARE(MessageBox::Shown()[0].text, confirmation);
    QCOMPARE(MessageBox::Shown()[0].caption, caption);
    QCOMPARE(MessageBox::Shown()[0].buttons, int(MessageBox::kOkCancel));
    QCOMPARE(MessageBox::Shown()[0].icon, int(MessageBox::kNoIcon));
    QVERIFY(MessageBox::Shown()[0].owned);

    // While the slow camera works: its bar steps, the device commands are off and refused.
    orv::CameraRecord* slow = list->RecordAt(1);
    QTRY_VERIFY_WITH_TIMEOUT(list->ProgressBarFor(slow) && list->ProgressBarFor(slow)->isVisible() &&
                                 list->ProgressBarFor(slow)->IsTimer1Running(),
                             3000);
    frame->UpdateCommandStates();
    for (int id : {ids::ID_REBOOT, ids::ID_FACTORY_DEFAULT, ids::ID_FIRMWARE_UPDATE})
      QVERIFY(!frame->CommandAction(id)->isEnabled());
    frame->OnCommand(ids::ID_REBOOT);
    QCOMPARE(MessageBox::Shown().size(), size_t{1});

    QVERIFY(WaitSummary(*frame, 2));
    const ShownBox& summary = MessageBox::Shown()[1];
    // The box names the camera that failed.
    QCOMPARE(summary.text,
             QStringLiteral("Completed\n\n2 of 3 cameras did what was asked. Not as asked:\n  %1 (%2): Fail")
                 .arg(QString::fromStdString(cameras_[2].name), QString::fromStdString(cameras_[2].ip)));
    QCOMPARE(summary.caption, summary_caption);
    QCOMPARE(summary.icon, int(MessageBox::kInformation));
    QCOMPARE(ResultColumn(list), (QStringList{"Success", "Success", "Fail"}));
    // The README's picture of a finished batch, when asked for.
    if (const char* dir = std::getenv("ORVANDEL_SCREENSHOT_DIR"); dir && command == ids::ID_REBOOT) {
      frame->resize(1560, 420);
      frame->UpdateCommandStates();
      list->scrollTo(list->model()->index(0, 0));
      QCoreApplication::processEvents();
      QVERIFY(frame->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/batch-results.png")));
    }
    QVERIFY(!list->ProgressBarFor(slow)->isVisible());
    QVERIFY(!list->ProgressBarFor(slow)->IsTimer1Running());
    QVERIFY(!list->IsBusy(slow));
    QCOMPARE(frame->View()->OutstandingJobs(), 0);
    frame->UpdateCommandStates();
    QVERIFY(frame->CommandAction(command)->isEnabled());
    // What reached the cameras: the command at the two that listen, once with our password.
    std::set<std::string> reached;
    size_t authenticated = 0;
    for (const std::string& line : lab::LogLines(net_->log_path, "http ")) {
      if (lab::LogField(line, "target") != target.toStdString()) continue;
      reached.insert(lab::LogField(line, "camera"));
      authenticated += lab::LogField(line, "auth") == "ok";
    }
    QCOMPARE(reached.size(), size_t{2});
    QCOMPARE(authenticated, size_t{2});
  }

  void cancelOrNoSelectionQueuesNothing() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    CCameraListCtrl* list = frame->View()->List();
    list->SetResultText(list->RecordAt(0), QStringLiteral("Fail"));
    MessageBox::QueueAnswer(false);
    frame->OnCommand(ids::ID_REBOOT);
    QCOMPARE(MessageBox::Shown().size(), size_t{1});
    QVERIFY(!frame->BatchKind());
    QCOMPARE(ResultColumn(list), (QStringList{"", "", ""}));  // cleared, whatever the answer
    list->SetResultText(list->RecordAt(0), QStringLiteral("Fail"));
    list->clearSelection();
    frame->OnCommand(ids::ID_FACTORY_DEFAULT);
    QCOMPARE(MessageBox::Shown().size(), size_t{1});  // no box at all
    QCOMPARE(list->CellText(0, 9), QString());
    QCOMPARE(frame->View()->OutstandingJobs(), 0);
    QVERIFY(lab::LogLines(net_->log_path, "http ").empty());
  }

  void firmwareUpdate() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    std::string image(200 * 1024 + 3, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 37) ^ (i >> 7));
    const QString path = temp_.filePath(QStringLiteral("camera-fw.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(image.data(), static_cast<qint64>(image.size()));
    file.close();
    orv::FileDialog::ClearFilters();
    orv::FileDialog::QueueFileName(path);
    frame->OnCommand(ids::ID_FIRMWARE_UPDATE);
    QCOMPARE(orv::FileDialog::Filters(), QStringList{QStringLiteral("firmware files (*.dat *.bin)")});
    QCOMPARE(MessageBox::Shown().size(), size_t{2});
    QCOMPARE(MessageBox::Shown()[0].text,
             QStringLiteral("Update Firmware Will Take a few minutes.\nContinue?\n[Total 3]"));
    QCOMPARE(MessageBox::Shown()[0].caption, QStringLiteral("Update Firmware"));
    // The second confirmation (the firmware dialog, through the seam) names the image's
    // size and SHA-256.
    QCOMPARE(MessageBox::Shown()[1].text,
             QStringLiteral("Selected 'camera-fw.bin' file\n204803 bytes, SHA-256 ") +
                 QString::fromStdString(orv::FirmwareImageSha256({image.begin(), image.end()})) +
                 QStringLiteral("\nUpdate Firmware Will Take a few minutes.\r\n\r\nContinue?"));
    QCOMPARE(frame->View()->FirmwareLength(), uint32_t(image.size()));
    QVERIFY(WaitSummary(*frame, 3));
    // Without checks, the upload's notice; then the camera that failed.
    QCOMPARE(MessageBox::Shown()[2].text,
             QString::fromUtf8(kFirmwareNotice) +
                 QStringLiteral("\n\n2 of 3 cameras did what was asked. Not as asked:\n  %1 (%2): Fail")
                     .arg(QString::fromStdString(cameras_[2].name), QString::fromStdString(cameras_[2].ip)));
    QCOMPARE(MessageBox::Shown()[2].caption, QStringLiteral("Firmware Update"));
    QCOMPARE(ResultColumn(frame->View()->List()), (QStringList{"Success", "Success", "Fail"}));
    QVERIFY(frame->View()->FirmwareBuffer() == nullptr);
    QCOMPARE(frame->View()->FirmwareLength(), uint32_t{0});
    size_t whole = 0;
    for (const std::string& line : lab::LogLines(net_->log_path, "http "))
      if (lab::LogField(line, "target") == "/PSIA/System/updateFirmware" &&
          lab::LogField(line, "fnv") == lab::Fnv1a64Hex(image))
        ++whole;
    QCOMPARE(whole, size_t{2});
  }

  // Waves from the dialog, typed: one upload at a time, none after the first failure. The
  // first camera refuses, so the other two are never sent the image.
  void firmwareInWavesStopsAfterTheFailures() {
    auto waves = cameras_;
    waves[0].extra = "http=refuse";
    lab_.StopCamsim(*net_);
    std::string error;
    QVERIFY2(lab::ServeCameras(lab_, *net_, waves, &error), error.c_str());
    auto frame = FoundFrame();
    QVERIFY(frame);
    QVERIFY(QueueImage());
    orv::CFirmwareDlg::OpenWhileIntercepting(true);
    QString digest, size;
    size_t typed_parallel = 0, typed_stop = 0;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<orv::CFirmwareDlg*>(QApplication::activeModalWidget());
      if (!dialog) return;  // the test fails below, the batch never starts
      digest = dialog->findChild<QLabel*>(QStringLiteral("firmwareSha256"))->text();
      for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text().endsWith(QStringLiteral(" bytes"))) size = label->text();
      QTest::keyClick(dialog->MaxParallelBox(), Qt::Key_Up);  // 0, all at once, to 1
      QTest::keyClick(dialog->StopAfterBox(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(dialog->StopAfterBox(), QStringLiteral("1"));
      typed_parallel = dialog->MaxParallel();
      typed_stop = dialog->StopAfterFailures();
      QTest::keyClick(dialog->StopAfterBox(), Qt::Key_Return);
      if (dialog->isVisible()) dialog->reject();  // Enter did not take it: nothing is sent
    });
    frame->OnCommand(ids::ID_FIRMWARE_UPDATE);
    orv::CFirmwareDlg::OpenWhileIntercepting(false);
    QCOMPARE(typed_parallel, size_t{1});
    QCOMPARE(typed_stop, size_t{1});
    QCOMPARE(size, QStringLiteral("3 bytes"));
    QCOMPARE(digest, QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    QVERIFY(WaitSummary(*frame, 2));
    QCOMPARE(ResultColumn(frame->View()->List()), (QStringList{"Fail", "not started", "not started"}));
    const QString text = MessageBox::Shown()[1].text;
    QVERIFY2(text.contains(QStringLiteral("0 of 3 cameras did what was asked.")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("  %1 (%2): not started")
                               .arg(QString::fromStdString(cameras_[1].name), QString::fromStdString(cameras_[1].ip))),
             qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\n\nNo new upload after 1 failures: 2 cameras not started.")),
             qPrintable(text));
    for (const std::string& line : lab::LogLines(net_->log_path, "http "))
      QVERIFY2(lab::LogField(line, "target") != "/PSIA/System/updateFirmware", line.c_str());
  }

  // Cancel in the firmware dialog (Esc) sends nothing.
  void firmwareDialogCancelSendsNothing() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    QVERIFY(QueueImage());
    orv::CFirmwareDlg::OpenWhileIntercepting(true);
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<orv::CFirmwareDlg*>(QApplication::activeModalWidget());
      if (!dialog) return;
      seen = true;
      QTest::keyClick(dialog->MaxParallelBox(), Qt::Key_Escape);
      if (dialog->isVisible()) {
        seen = false;  // Esc did not close it
        dialog->reject();
      }
    });
    frame->OnCommand(ids::ID_FIRMWARE_UPDATE);
    orv::CFirmwareDlg::OpenWhileIntercepting(false);
    QVERIFY(seen);
    QVERIFY(!frame->BatchKind());
    QTest::qWait(200);
    QVERIFY(lab::LogLines(net_->log_path, "http ").empty());
  }

  void firmwareFileThatCannotBeRead_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "no-such.bin";
    QTest::newRow("empty") << "empty.bin";
    QTest::newRow("unreadable (a folder)") << "folder.bin";
  }

  void firmwareFileThatCannotBeRead() {
    QFETCH(QString, name);
    QFile empty(temp_.filePath(QStringLiteral("empty.bin")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QDir(temp_.path()).mkpath(QStringLiteral("folder.bin"));
    auto frame = FoundFrame();
    QVERIFY(frame);
    orv::FileDialog::QueueFileName(temp_.filePath(name));
    frame->OnCommand(ids::ID_FIRMWARE_UPDATE);
    // The image is read before the firmware dialog, which never opens.
    QCOMPARE(MessageBox::Shown().size(), size_t{2});
    QCOMPARE(MessageBox::Shown()[1].text, QStringLiteral("Could not read firmware file"));
    QCOMPARE(MessageBox::Shown()[1].caption, QStringLiteral("Firmware Update"));
    QCOMPARE(MessageBox::Shown()[1].buttons, int(MessageBox::kOk));
    QVERIFY(!frame->BatchKind());
    QCOMPARE(frame->View()->OutstandingJobs(), 0);
    QVERIFY(frame->View()->FirmwareBuffer() == nullptr);
    QVERIFY(frame->IsBatchIdle());
  }

  void ipUpdateIncrementsAcrossTheByteBoundary() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    CCameraListCtrl* list = frame->View()->List();
    frame->View()->UpdateSelectedIp(2, QStringLiteral("192.168.0.254"), QStringLiteral("255.255.0.0"),
                                    QStringLiteral("192.168.0.1"));
    // Each camera's own address is named, across the byte boundary.
    const std::vector<orv::CameraRecord*> selected = list->SelectedRecords();
    QCOMPARE(selected.size(), size_t{3});
    QString plan;
    const char* const addresses[] = {"192.168.0.254", "192.168.0.255", "192.168.1.0"};
    for (size_t i = 0; i < 3; ++i)
      plan += QStringLiteral("\n  %1 (%2) \u2192 %3")
                  .arg(QString::fromStdString(selected[i]->name), QString::fromStdString(selected[i]->ip_address),
                       QString::fromUtf8(addresses[i]));
    QCOMPARE(MessageBox::Shown()[0].text,
             QString::fromUtf8("Update IP selected cameras?\n[Total 3]\n"
                               "192.168.0.254 \u2013 192.168.1.0, mask 255.255.0.0, gateway 192.168.0.1\n") +
                 plan);
    QCOMPARE(MessageBox::Shown()[0].caption, QStringLiteral("Update IP"));
    QVERIFY(WaitSummary(*frame, 2));
    QCOMPARE(MessageBox::Shown()[1].text, QStringLiteral("Completed"));
    QCOMPARE(MessageBox::Shown()[1].caption, QStringLiteral("Update IP"));
    QCOMPARE(SetIpLines().size(), size_t{3});
    const auto lines = SetIpLinesByCamera();
    const char* expected[] = {"192.168.0.254", "192.168.0.255", "192.168.1.0"};
    for (size_t k = 0; k < 3; ++k) {
      QCOMPARE(lab::LogField(lines[k], "mac"), cameras_[k].MacText());
      QCOMPARE(lab::LogField(lines[k], "ip"), std::string(expected[k]));
      QCOMPARE(lab::LogField(lines[k], "mask"), std::string("255.255.0.0"));
      QCOMPARE(lab::LogField(lines[k], "gw"), std::string("192.168.0.1"));
      QCOMPARE(lab::LogField(lines[k], "type"), std::string("1"));
      // The rows were rewritten from the records the jobs updated.
      QCOMPARE(list->CellText(int(k), 0), QString::fromUtf8(expected[k]));
      QCOMPARE(list->CellText(int(k), 9), QStringLiteral("Success"));
    }
  }

  void ipUpdateInDhcpModeIsStillOneJobPerCamera() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    frame->View()->UpdateSelectedIp(1, QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"));
    QVERIFY(WaitSummary(*frame, 2));
    const auto lines = SetIpLines();
    QCOMPARE(lines.size(), size_t{3});
    for (const std::string& line : lines) QCOMPARE(lab::LogField(line, "type"), std::string("2"));
    QCOMPARE(ResultColumn(frame->View()->List()), (QStringList{"Success", "Success", "Success"}));
  }

  void ipUpdateCheckOfThePane() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    CConfigDlgBar* pane = frame->ConfigPane();
    QTRY_VERIFY(pane->IsCameraShown());
    pane->findChild<QRadioButton*>(ids::ControlName(ids::IDC_MODE_STATIC))->click();
    QCOMPARE(pane->AddressingMode(), 2);
    // An octet typed above 255 is no address: refused, naming the field and the value.
    auto* gateway = pane->findChild<CIPAddressCtrlEx*>(ids::ControlName(ids::IDC_GATEWAY));
    const QString typed_gateway = gateway->Text();
    gateway->Field(3)->selectAll();
    QTest::keyClicks(gateway->Field(3), QStringLiteral("300"));
    QVERIFY(pane->GatewayText().isEmpty());
    QTest::mouseClick(pane->findChild<QPushButton*>(ids::ControlName(ids::IDC_IP_UPDATE_BUTTON)), Qt::LeftButton);
    QTRY_COMPARE(MessageBox::Shown().size(), size_t{1});
    QCOMPARE(MessageBox::Shown()[0].text,
             QStringLiteral("The IP update was not started: Gateway: 300 is not between 0 and 255."));
    QVERIFY(!frame->BatchKind());
    MessageBox::ClearShown();
    gateway->SetText(typed_gateway);
    pane->findChild<CIPAddressCtrlEx*>(ids::ControlName(ids::IDC_SUBNET_MASK))->SetText(QStringLiteral("0.0.0.0"));
    frame->OnCommand(ids::ID_IP_UPDATE);
    QCOMPARE(MessageBox::Shown().size(), size_t{1});
    QCOMPARE(MessageBox::Shown()[0].text, QStringLiteral("IP is incorrect."));
    QVERIFY(!frame->BatchKind());
    // In DHCP mode the same texts go on to the confirmation; cancelled here.
    pane->findChild<QRadioButton*>(ids::ControlName(ids::IDC_MODE_DHCP))->click();
    MessageBox::QueueAnswer(false);
    frame->OnCommand(ids::ID_IP_UPDATE);
    QCOMPARE(MessageBox::Shown().size(), size_t{2});
    // The question says DHCP, and which cameras it is for.
    QString cameras;
    for (const orv::CameraRecord* camera : frame->View()->List()->SelectedRecords())
      cameras += QStringLiteral("\n  %1 (%2) \u2192 DHCP")
                     .arg(QString::fromStdString(camera->name), QString::fromStdString(camera->ip_address));
    QCOMPARE(MessageBox::Shown()[1].text,
             QStringLiteral("Update IP selected cameras?\n[Total 3]\nAddressing: DHCP\n") + cameras);
    QVERIFY(SetIpLines().empty());
  }

  void ipUpdateTypedInThePaneSendsExactlyThePlan() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    frame->show();
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
    CConfigDlgBar* pane = frame->ConfigPane();
    QTRY_VERIFY(pane->IsCameraShown());
    QTest::mouseClick(pane->findChild<QRadioButton*>(ids::ControlName(ids::IDC_MODE_STATIC)), Qt::LeftButton);
    auto* ip = pane->findChild<CIPAddressCtrlEx*>(ids::ControlName(ids::IDC_IP_ADDRESS));
    QVERIFY(ip);
    // Click into the first octet, then type as a user does, Tab between the fields.
    QTest::mouseClick(ip->Field(0), Qt::LeftButton);
    for (const QString& typed :
         {QStringLiteral("192.168.0.201"), QStringLiteral("\t255.255.255.0"), QStringLiteral("\t192.168.0.1")}) {
      for (QChar c : typed) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (c == QLatin1Char('\t'))
          QTest::keyClick(focus, Qt::Key_Tab);
        else
          QTest::keyClicks(focus, QString(c));
      }
    }
    QCOMPARE(pane->IpText(), QStringLiteral("192.168.0.201"));
    QCOMPARE(pane->MaskText(), QStringLiteral("255.255.255.0"));
    QCOMPARE(pane->GatewayText(), QStringLiteral("192.168.0.1"));
    // Which camera gets which address, in the order they are given.
    QString plan;
    int nth = 1;
    for (const orv::CameraRecord* camera : frame->View()->List()->SelectedRecords())
      plan += QStringLiteral("\n  %1 (%2) \u2192 192.168.0.20%3")
                  .arg(QString::fromStdString(camera->name), QString::fromStdString(camera->ip_address))
                  .arg(nth++);
    QTest::mouseClick(pane->findChild<QPushButton*>(ids::ControlName(ids::IDC_IP_UPDATE_BUTTON)), Qt::LeftButton);
    QTRY_VERIFY(!MessageBox::Shown().empty());
    QCOMPARE(MessageBox::Shown()[0].text,
             QString::fromUtf8("Update IP selected cameras?\n[Total 3]\n"
                               "192.168.0.201 \u2013 192.168.0.203, mask 255.255.255.0, gateway 192.168.0.1\n") +
                 plan);
    QVERIFY(WaitSummary(*frame, 2));
    QCOMPARE(SetIpLines().size(), size_t{3});
    const auto lines = SetIpLinesByCamera();
    for (size_t k = 0; k < 3; ++k) {
      QCOMPARE(lab::LogField(lines[k], "ip"), "192.168.0.20" + std::to_string(k + 1));
      QCOMPARE(lab::LogField(lines[k], "mask"), std::string("255.255.255.0"));
      QCOMPARE(lab::LogField(lines[k], "gw"), std::string("192.168.0.1"));
    }
  }

  void ipUpdateRefusedBeforeAnythingIsSent_data() {
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("message");
    QTest::newRow("scrambled mask") << "192.168.0.201"
                                    << "255.0.255.255"
                                    << "192.168.0.1"
                                    << "Subnet mask 255.0.255.255 is not a subnet mask: its one bits must come "
                                       "first, without a gap.";
    QTest::newRow("network address") << "192.168.0.0"
                                     << "255.255.255.0"
                                     << "192.168.0.254"
                                     << "IP address 192.168.0.0 is the network address of its subnet.";
    QTest::newRow("range leaves the subnet") << "192.168.0.254"
                                             << "255.255.255.0"
                                             << "192.168.0.1"
                                             << "IP address: 192.168.0.254 - 192.168.1.0 for 3 cameras leaves the "
                                                "subnet 192.168.0.0/255.255.255.0.";
    QTest::newRow("third is broadcast") << "192.168.0.253"
                                        << "255.255.255.0"
                                        << "192.168.0.1"
                                        << "IP address 192.168.0.255 is the broadcast address of its subnet.";
    QTest::newRow("multicast") << "224.0.0.10"
                               << "255.255.255.0"
                               << "224.0.0.1"
                               << "IP address 224.0.0.10 is a multicast address.";
    QTest::newRow("loopback") << "127.0.0.10"
                              << "255.0.0.0"
                              << "127.0.0.1"
                              << "IP address 127.0.0.10 is a loopback address.";
    QTest::newRow("gateway broadcast") << "10.1.2.10"
                                       << "255.255.255.0"
                                       << "10.1.2.255"
                                       << "Gateway 10.1.2.255 is the broadcast address of its subnet.";
    QTest::newRow("gateway 0") << "10.1.2.10"
                               << "255.255.255.0"
                               << "0.0.0.0"
                               << "Gateway 0.0.0.0 is 0.0.0.0.";
    QTest::newRow("gateway elsewhere") << "192.168.0.201"
                                       << "255.255.255.0"
                                       << "192.0.168.1"
                                       << "Gateway 192.0.168.1 is not in the subnet 192.168.0.0/255.255.255.0 of "
                                          "the IP address.";
  }

  void ipUpdateRefusedBeforeAnythingIsSent() {
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(QString, message);
    auto frame = FoundFrame();
    QVERIFY(frame);
    frame->View()->UpdateSelectedIp(2, ip, mask, gateway);
    QCOMPARE(MessageBox::Shown().size(), size_t{1});
    QCOMPARE(MessageBox::Shown()[0].text, message);
    QCOMPARE(MessageBox::Shown()[0].caption, QStringLiteral("Update IP"));
    QCOMPARE(MessageBox::Shown()[0].icon, int(MessageBox::kWarning));
    QVERIFY(!frame->BatchKind());
    QTest::qWait(100);
    QVERIFY(SetIpLines().empty());
  }

  void resultColumnComesIntoViewWhenABatchStarts() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    frame->resize(700, 400);
    CCameraListCtrl* list = frame->View()->List();
    QTRY_VERIFY(list->horizontalScrollBar()->maximum() > 0);
    list->horizontalScrollBar()->setValue(0);
    QVERIFY(list->columnViewportPosition(9) >= list->viewport()->width());  // out of sight
    frame->OnCommand(ids::ID_REBOOT);
    const int left = list->columnViewportPosition(9);
    QVERIFY2(left >= 0 && left + list->columnWidth(9) <= list->viewport()->width(), qPrintable(QString::number(left)));
    QVERIFY(WaitSummary(*frame, 2));
  }

  void columnsWidenToWhatTheyShowAfterADiscovery() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    CCameraListCtrl* list = frame->View()->List();
    const QFontMetrics metrics(list->font());
    for (int row = 0; row < list->RowCount(); ++row)
      for (int column = 0; column < 9; ++column) {
        const QString text = list->CellText(row, column);
        QVERIFY2(metrics.horizontalAdvance(text) < list->columnWidth(column), qPrintable(text));
      }
  }

  void discoveryStopKeepsTheCamerasFound_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop button") << "stop";
    QTest::newRow("Esc") << "esc";
  }

  void discoveryStopKeepsTheCamerasFound() {
    QFETCH(QString, how);
    auto frame = FoundFrame();
    QVERIFY(frame);
    QElapsedTimer stopped;
    QTimer poll;
    connect(&poll, &QTimer::timeout, frame.get(), [&] {
      CDiscoveryDlg* dialog = frame->ProgressDialog();
      if (stopped.isValid() || !dialog || frame->View()->List()->RowCount() < 3) return;
      stopped.start();
      if (how == QLatin1String("stop"))
        QTest::mouseClick(dialog->StopButton(), Qt::LeftButton);
      else
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    poll.start(20);
    QElapsedTimer run;
    run.start();
    frame->RunDiscovery(0, 99);  // about 100 s if nobody stops it
    poll.stop();
    QVERIFY(stopped.isValid());
    QVERIFY2(stopped.elapsed() < 2000, qPrintable(QString::number(stopped.elapsed())));
    QVERIFY(frame->ProgressDialog() == nullptr);
    QTRY_VERIFY(!frame->Engine().IsDiscoveryBusy());
    QCOMPARE(frame->View()->List()->RowCount(), 3);  // what was found stays
    QCOMPARE(frame->View()->List()->CellText(0, 0), QString::fromStdString(cameras_[0].ip));
  }

  void quitDuringABatchAsksUnlessTerminated() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    frame->OnCommand(ids::ID_REBOOT);
    QVERIFY(!frame->IsBatchIdle());  // the slow camera keeps the batch running
    MessageBox::QueueAnswer(false);
    QVERIFY(!frame->close());
    QCOMPARE(MessageBox::Shown().size(), size_t{2});
    QCOMPARE(MessageBox::Shown()[1].text, QStringLiteral("3 cameras are still being rebooted. Quit anyway?"));
    QCOMPARE(MessageBox::Shown()[1].buttons, int(MessageBox::kYesNo));
    QVERIFY(frame->isVisible() && !frame->IsShutDown());
    // A termination signal asks nothing and ends it at once.
    QElapsedTimer clock;
    clock.start();
    frame->Terminate();
    QVERIFY(frame->IsShutDown() && !frame->isVisible());
    QVERIFY(clock.elapsed() < 2000);
    QCOMPARE(MessageBox::Shown().size(), size_t{2});
  }

  // A batch from the windows writes one change-log line per camera, through the session's
  // recorder as the app gives it; a log that cannot be written is named in the end box,
  // and the results stand.
  void rebootFromTheWindowsWritesTheChangeLog() {
    const QString state = temp_.filePath(QStringLiteral("state"));
    ::setenv("ORVANDEL_STATE_DIR", state.toLocal8Bit().constData(), 1);
    auto frame = FoundFrame();
    QVERIFY(frame);
    CCameraListCtrl* list = frame->View()->List();
    frame->Session().SetChangeRecorder(std::make_unique<orv::StateChangeLog>());
    frame->OnCommand(ids::ID_REBOOT);
    QVERIFY(WaitSummary(*frame, 2));
    QVERIFY(!MessageBox::Shown()[1].text.contains(QStringLiteral("change log")));
    QFile log(state + QStringLiteral("/changes.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QCOMPARE(lines.size(), 4);  // three lines and the end after the last
    for (size_t i = 0; i < cameras_.size(); ++i) {
      int found = 0;
      for (const QByteArray& line : lines) {
        if (!line.contains(("\"mac\":\"" + cameras_[i].MacText() + "\"").c_str())) continue;
        ++found;
        QVERIFY2(line.contains(("\"address\":\"" + cameras_[i].ip + "\"").c_str()), line.constData());
        QVERIFY2(line.contains("\"action\":\"reboot\""), line.constData());
        QVERIFY2(line.contains(i == 2 ? "\"result\":\"Fail\"" : "\"result\":\"Success\""), line.constData());
        QVERIFY2(!line.contains("orv4pw"), line.constData());
      }
      QCOMPARE(found, 1);
    }

    // The state folder cannot be made: the box says so once, the rows keep their results.
    const QString blocker = temp_.filePath(QStringLiteral("a-file"));
    QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
    ::setenv("ORVANDEL_STATE_DIR", (blocker + QStringLiteral("/state")).toLocal8Bit().constData(), 1);
    frame->Session().SetChangeRecorder(std::make_unique<orv::StateChangeLog>());
    list->SelectAllRows();
    MessageBox::ClearShown();
    frame->OnCommand(ids::ID_REBOOT);
    QVERIFY(WaitSummary(*frame, 2));
    const QString text = MessageBox::Shown()[1].text;
    QCOMPARE(text.count(QStringLiteral("The change log could not be written: ")), 1);
    QVERIFY2(text.contains(blocker), qPrintable(text));
    QCOMPARE(ResultColumn(list), (QStringList{"Success", "Success", "Fail"}));
    ::unsetenv("ORVANDEL_STATE_DIR");
  }

  void strayResultWithoutBatchShowsNoBox() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    CCameraListCtrl* list = frame->View()->List();
    frame->View()->OnCommandResult(list->RecordAt(0), orv::CommandResult::kSuccess);
    QCOMPARE(list->CellText(0, 9), QStringLiteral("Success"));
    QCOMPARE(frame->View()->OutstandingJobs(), 0);  // never below zero
    QTest::qWait(60);
    QVERIFY(MessageBox::Shown().empty());
    QCOMPARE(orv::ResultText(orv::CommandResult::kHttpOk), std::string("HTTP Status OK (200)"));
    QCOMPARE(orv::ResultText(orv::CommandResult::kHttpFail), std::string("FAIL"));
    QCOMPARE(orv::ResultText(orv::CommandResult::kNotAvailable), std::string("Not Available"));
  }
};

QTEST_MAIN(BatchCommandsTest)
#include "BatchCommands_test.moc"
