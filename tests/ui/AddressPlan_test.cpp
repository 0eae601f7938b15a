// "Apply address plan…" from the windows, as a user runs it: the Camera menu by its keys, the
// file chosen, the plan's dialog answered with real key presses and clicks, the boxes clicked.
// Simulated cameras on a link of the test's own where an address nobody holds stays silent
// (--link-silent), and an ONVIF-only camera that the broadcast discovery does not list but
// whose address answers. Nothing may reach a camera before the user applies a plan without
// faults; then exactly the rows left are sent, checked, and shown on the rows.

#include "ops/AddressPlan.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <cstdlib>
#include <deque>
#include <functional>
#include <set>

#include "LabCameras.h"
#include "ModalAnswers.h"
#include "NetLab.h"
#include "base/Ipv4.h"
#include "discovery/DiscoveryProtocols.h"
#include "ui/AddressPlanCommand.h"
#include "ui/CAddressPlanDlg.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CConfigDlgBar.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/CToolbarCustomizeDlg.h"
#include "ui/CameraListModel.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"

using orv::CAddressPlanDlg;
using orv::CCameraListCtrl;
using orv::CMainFrame;
namespace ids = orv::ids;
namespace lab = orv::lab;

namespace {

constexpr int kNet = 38;
constexpr int kListed = 7;  // the broadcast cameras; the eighth is ONVIF only
constexpr int kCheckColumn = orv::CameraListModel::kCheckColumn;

QString Seconds(QString text) {
  static const QRegularExpression after(QStringLiteral("after [0-9]+ s"));
  return text.replace(after, QStringLiteral("after N s"));
}

QStringList TableColumn(QTableWidget* table, int column) {
  QStringList out;
  for (int row = 0; row < table->rowCount(); ++row) out << table->item(row, column)->text();
  return out;
}

void ClickRow(QTableWidget* table, int row, Qt::KeyboardModifiers modifiers = {}) {
  const QRect cell = table->visualRect(table->model()->index(row, CAddressPlanDlg::kLine));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, cell.center());
}

}  // namespace

class AddressPlanTest : public QObject {
  Q_OBJECT

 private:
  lab::NetLab lab_;
  lab::NetLab::Network* net_ = nullptr;
  std::vector<lab::LabCamera> cameras_;
  QTemporaryDir temp_;

  std::vector<std::string> SetIpLines() { return lab::LogLines(net_->log_path, "setip "); }

  QString Plan(const QString& name, const std::string& text) {
    const QString path = temp_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(QByteArray::fromStdString(text));
    return path;
  }
  std::string Row(size_t camera, const std::string& address) const {
    return cameras_[camera].MacText() + "," + address + ",255.255.255.0," + lab::SubnetAddress(kNet, 1) + "\n";
  }

  // A window that has found the broadcast cameras, active, for the menu's keys.
  std::unique_ptr<CMainFrame> FoundFrame() {
    auto frame = std::make_unique<CMainFrame>();
    frame->ConfigPane()->SetProtocols(orv::kProtocolBroadcast);
    frame->show();
    frame->activateWindow();
    if (!QTest::qWaitForWindowActive(frame.get())) return nullptr;
    frame->RunDiscovery(0, 1);
    CCameraListCtrl* list = frame->View()->List();
    if (!QTest::qWaitFor([&] { return list->RowCount() == kListed && !frame->Engine().IsDiscoveryBusy(); }, 15000))
      return nullptr;
    frame->UpdateCommandStates();
    frame->activateWindow();
    if (!QTest::qWaitForWindowActive(frame.get())) return nullptr;
    return frame;
  }

  // "Apply address plan…" from the Camera menu: Alt+C, then the entry's mnemonic.
  static void ChooseFromMenu(CMainFrame& frame) {
    auto* camera = frame.menuBar()->findChild<QMenu*>(QStringLiteral("cameraMenu"));
    QVERIFY(camera);
    QVERIFY(camera->actions().contains(frame.MenuAction(ids::ID_APPLY_ADDRESS_PLAN)));
    QTest::keyClick(&frame, Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(camera->isVisible());
    QTest::keyClick(camera, Qt::Key_P);
  }

  int ListRowOf(CCameraListCtrl* list, size_t camera) const {
    for (int row = 0; row < list->RowCount(); ++row)
      if (list->RecordAt(row) && orv::FormatKnownMac(list->RecordAt(row)->mac) == cameras_[camera].MacText())
        return row;
    return -1;
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(temp_.isValid());
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    orv::MessageBox::Intercept(false);  // real boxes, clicked
    orv::FileDialog::Intercept(true);
    QSettings settings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Check/enabled"), true);
    settings.setValue(QStringLiteral("Check/limitSeconds"), 30);
    cameras_ = lab::MakeCameras(kNet, kListed + 1);
    for (lab::LabCamera& c : cameras_) c.flags = 1;  // static
    cameras_[kListed].extra = "onvif=only";
    std::string error;
    net_ = lab::StartCameras(lab_, kNet, cameras_, &error, {"--link-silent"});
    QVERIFY2(net_, error.c_str());
  }

  void cleanupTestCase() { QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).clear(); }

  void commandIsOfferedOnceTheListHasCameras() {
    CMainFrame empty;
    empty.show();
    empty.UpdateCommandStates();
    QVERIFY(!empty.CommandAction(ids::ID_APPLY_ADDRESS_PLAN)->isEnabled());
    QVERIFY(!empty.MenuAction(ids::ID_APPLY_ADDRESS_PLAN)->isEnabled());
    QCOMPARE(empty.MenuAction(ids::ID_APPLY_ADDRESS_PLAN)->text(), QStringLiteral("Apply address &plan\u2026"));
    // The toolbars may take it.
    const std::vector<int> offered = orv::CToolbarCustomizeDlg::AvailableCommands();
    QVERIFY(std::find(offered.begin(), offered.end(), ids::ID_APPLY_ADDRESS_PLAN) != offered.end());
    auto frame = FoundFrame();
    QVERIFY(frame);
    QVERIFY(frame->CommandAction(ids::ID_APPLY_ADDRESS_PLAN)->isEnabled());
    QVERIFY(frame->MenuAction(ids::ID_APPLY_ADDRESS_PLAN)->isEnabled());
  }

  void aBadLineIsNamedAndNothingIsSent() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    orv::FileDialog::ClearFilters();
    orv::FileDialog::QueueFileName(
        Plan(QStringLiteral("broken-plan.csv"),
             "mac,address,mask,gateway\n" + Row(0, lab::SubnetAddress(kNet, 60)) + "00:1A:2B,dhcp,,\n"));
    QString text;
    ModalDriver driver({[&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      text = box->text();
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    }});
    ChooseFromMenu(*frame);
    QTRY_VERIFY(driver.Done());
    QTest::qWait(200);
    QCOMPARE(orv::FileDialog::Filters().size(), 1);
    QVERIFY2(orv::FileDialog::Filters()[0].contains(QStringLiteral("*.csv")),
             qPrintable(orv::FileDialog::Filters()[0]));
    QCOMPARE(text, QStringLiteral("The address plan broken-plan.csv cannot be used:\nline 3: \"00:1A:2B\" is not a "
                                  "MAC address\n\nNothing was sent."));
    // The box alone: no judging, no plan dialog, nothing sent.
    QCOMPARE(driver.seen, QStringList{QStringLiteral("QMessageBox")});
    QVERIFY(SetIpLines().empty());
    QVERIFY(!frame->BatchKind());
  }

  void faultyRowsRemovedThenTheRestIsOneCheckedBatch_data() {
    QTest::addColumn<bool>("by_delete_key");
    QTest::newRow("Delete on the selected rows") << true;
    QTest::newRow("Remove rows with faults") << false;
  }

  void faultyRowsRemovedThenTheRestIsOneCheckedBatch() {
    QFETCH(bool, by_delete_key);
    lab_.StopCamsim(*net_);
    QFile::remove(QString::fromStdString(net_->log_path));
    std::string error;
    QVERIFY2(lab::ServeCameras(lab_, *net_, cameras_, &error, {"--link-silent"}), error.c_str());
    auto frame = FoundFrame();
    QVERIFY(frame);
    CCameraListCtrl* list = frame->View()->List();
    const std::string to60 = lab::SubnetAddress(kNet, 60), to61 = lab::SubnetAddress(kNet, 61),
                      to66 = lab::SubnetAddress(kNet, 66);
    // One fault of each kind on a row of its own, between two rows that are fine.
    const std::string plan = "mac,address,mask,gateway\n" + Row(0, to60) +  // 2: ok
                             "02:00:00:00:99:99,dhcp,,\n" +                 // 3: not found
                             Row(1, to61) + Row(2, to61) +                  // 4, 5: the same address
                             Row(3, cameras_[kListed].ip) +                 // 6: the ONVIF camera's, answering
                             Row(4, cameras_[0].ip) +                       // 7: another listed camera's
                             cameras_[5].MacText() + ",10.62.0.5,255.255.255.0,10.62.0.1\n" +  // 8: elsewhere
                             Row(6, to66);                                                     // 9: ok
    orv::FileDialog::QueueFileName(Plan(QStringLiteral("site-plan.csv"), plan));

    const auto who = [&](size_t k) { return QString::fromStdString(cameras_[k].name + " (" + cameras_[k].ip + ")"); };
    QStringList verdicts, camera_texts, keys, settings, lines;
    std::vector<bool> red;
    bool apply_enabled_before = true, apply_enabled_after = false, still_open_after_disabled_click = false;
    QString count_before, count_after;
    QStringList lines_after;
    QString summary;
    ModalDriver driver({
        [&](QWidget* modal) {
          auto* dialog = qobject_cast<CAddressPlanDlg*>(modal);
          QVERIFY(dialog);
          QTableWidget* table = dialog->Table();
          lines = TableColumn(table, CAddressPlanDlg::kLine);
          keys = TableColumn(table, CAddressPlanDlg::kKey);
          camera_texts = TableColumn(table, CAddressPlanDlg::kCamera);
          settings = TableColumn(table, CAddressPlanDlg::kSetting);
          verdicts = TableColumn(table, CAddressPlanDlg::kVerdict);
          for (int r = 0; r < table->rowCount(); ++r)
            red.push_back(table->item(r, CAddressPlanDlg::kVerdict)->foreground().color() == QColor(0x8b, 0, 0));
          count_before = dialog->Count()->text();
          apply_enabled_before = dialog->ApplyButton()->isEnabled();
          QTest::mouseClick(dialog->ApplyButton(), Qt::LeftButton);  // disabled: nothing happens
          still_open_after_disabled_click = dialog->isVisible();
          if (by_delete_key) {
            // Rows 3 to 8 of the file: the table's second to seventh.
            ClickRow(table, 1);
            ClickRow(table, 6, Qt::ShiftModifier);
            QTest::keyClick(table, Qt::Key_Delete);
          } else {
            QTest::mouseClick(dialog->RemoveFaultyButton(), Qt::LeftButton);
          }
          lines_after = TableColumn(table, CAddressPlanDlg::kLine);
          count_after = dialog->Count()->text();
          apply_enabled_after = dialog->ApplyButton()->isEnabled();
          QTest::mouseClick(dialog->ApplyButton(), Qt::LeftButton);
        },
        [&](QWidget* modal) {
          auto* box = qobject_cast<QMessageBox*>(modal);
          QVERIFY(box);
          summary = box->text();
          QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        },
    });
    ChooseFromMenu(*frame);
    QTRY_VERIFY_WITH_TIMEOUT(driver.Done() && !frame->BatchKind(), 60000);

    // The whole plan, row by row, before anything was sent.
    QCOMPARE(lines, (QStringList{"2", "3", "4", "5", "6", "7", "8", "9"}));
    QCOMPARE(keys, (QStringList{
                       QString::fromStdString(cameras_[0].MacText()), "02:00:00:00:99:99",
                       QString::fromStdString(cameras_[1].MacText()), QString::fromStdString(cameras_[2].MacText()),
                       QString::fromStdString(cameras_[3].MacText()), QString::fromStdString(cameras_[4].MacText()),
                       QString::fromStdString(cameras_[5].MacText()), QString::fromStdString(cameras_[6].MacText())}));
    QCOMPARE(camera_texts, (QStringList{who(0), "", who(1), who(2), who(3), who(4), who(5), who(6)}));
    const auto setting = [](const std::string& address, const std::string& gateway) {
      orv::AddressSetting s{orv::Addressing::Static, orv::ParseDottedNet(address), orv::ParseDottedNet("255.255.255.0"),
                            orv::ParseDottedNet(gateway)};
      return QString::fromStdString(orv::DescribeSetting(s));
    };
    const std::string gw = lab::SubnetAddress(kNet, 1);
    QCOMPARE(settings, (QStringList{setting(to60, gw), "DHCP", setting(to61, gw), setting(to61, gw),
                                    setting(cameras_[kListed].ip, gw), setting(cameras_[0].ip, gw),
                                    setting("10.62.0.5", "10.62.0.1"), setting(to66, gw)}));
    QCOMPARE(verdicts[0], QStringLiteral("ok"));
    QCOMPARE(verdicts[1], QStringLiteral("no camera found with this MAC"));
    QCOMPARE(verdicts[2], QStringLiteral("the address is also on line 5"));
    QCOMPARE(verdicts[3], QStringLiteral("the address is also on line 4"));
    QCOMPARE(verdicts[4],
             QStringLiteral("something answers at this address (MAC %1)").arg(cameras_[kListed].MacText().c_str()));
    QCOMPARE(verdicts[5], QStringLiteral("already used by ") + who(0));
    QVERIFY2(verdicts[6].startsWith(QStringLiteral("outside the subnet of adapter ") +
                                    QString::fromStdString(lab::SubnetAddress(kNet, 1))),
             qPrintable(verdicts[6]));
    QCOMPARE(verdicts[7], QStringLiteral("ok"));
    QCOMPARE(red, (std::vector<bool>{false, true, true, true, true, true, true, false}));
    QCOMPARE(count_before, QStringLiteral("6 rows have faults"));
    QVERIFY(!apply_enabled_before);
    QVERIFY(still_open_after_disabled_click);
    // The faulty rows gone, Apply could be clicked.
    QCOMPARE(lines_after, (QStringList{"2", "9"}));
    QCOMPARE(count_after, QStringLiteral("No fault: 2 cameras get their new settings"));
    QVERIFY(apply_enabled_after);
    QCOMPARE(driver.seen, (QStringList{"QProgressDialog", "orv::CAddressPlanDlg", "QMessageBox"}));

    // Exactly the rows left were sent, each camera its own settings.
    const std::vector<std::string> sent = SetIpLines();
    QCOMPARE(sent.size(), size_t{2});
    std::set<std::pair<std::string, std::string>> got;
    for (const std::string& line : sent) {
      got.insert({lab::LogField(line, "mac"), lab::LogField(line, "ip")});
      QCOMPARE(lab::LogField(line, "mask"), std::string("255.255.255.0"));
      QCOMPARE(lab::LogField(line, "gw"), gw);
    }
    QCOMPARE(got, (std::set<std::pair<std::string, std::string>>{{cameras_[0].MacText(), to60},
                                                                 {cameras_[6].MacText(), to66}}));
    // The rows say what happened and what the check saw, as after an IP update.
    for (const auto& [camera, address] : {std::pair<size_t, std::string>{0, to60}, {6, to66}}) {
      const int row = ListRowOf(list, camera);
      QVERIFY(row >= 0);
      QCOMPARE(list->CellText(row, 0), QString::fromStdString(address));
      QCOMPARE(list->CellText(row, 9), QStringLiteral("Success"));
      QCOMPARE(Seconds(list->CellText(row, kCheckColumn)),
               QStringLiteral("found at %1 after N s").arg(QString::fromStdString(address)));
    }
    for (size_t camera : {1, 2, 3, 4, 5}) {
      const int row = ListRowOf(list, camera);
      QVERIFY(row >= 0);
      QCOMPARE(list->CellText(row, 0), QString::fromStdString(cameras_[camera].ip));
      QCOMPARE(list->CellText(row, 9), QString());
    }
    // The list takes its address order again: the moved cameras come last.
    QCOMPARE(list->CellText(kListed - 2, 0), QString::fromStdString(to60));
    QCOMPARE(list->CellText(kListed - 1, 0), QString::fromStdString(to66));
    QVERIFY2(summary.startsWith(QStringLiteral("Completed")), qPrintable(summary));
  }

  void cancelSendsNothing() {
    lab_.StopCamsim(*net_);
    QFile::remove(QString::fromStdString(net_->log_path));
    std::string error;
    QVERIFY2(lab::ServeCameras(lab_, *net_, cameras_, &error, {"--link-silent"}), error.c_str());
    auto frame = FoundFrame();
    QVERIFY(frame);
    orv::FileDialog::QueueFileName(Plan(QStringLiteral("fine-plan.csv"),
                                        "serial,address,mask,gateway\n" + cameras_[1].serial + "," +
                                            lab::SubnetAddress(kNet, 71) + ",255.255.255.0," +
                                            lab::SubnetAddress(kNet, 1) + "\n" + cameras_[2].serial + ",dhcp,,\n"));
    bool apply_enabled = false;
    QString count, key_header;
    ModalDriver driver({[&](QWidget* modal) {
      auto* dialog = qobject_cast<CAddressPlanDlg*>(modal);
      QVERIFY(dialog);
      apply_enabled = dialog->ApplyButton()->isEnabled();
      count = dialog->Count()->text();
      key_header = dialog->Table()->horizontalHeaderItem(CAddressPlanDlg::kKey)->text();
      QTest::keyClick(dialog->Table(), Qt::Key_Escape);
    }});
    ChooseFromMenu(*frame);
    QTRY_VERIFY(driver.Done());
    QTest::qWait(300);
    QVERIFY(apply_enabled);  // a plan without faults may go at once
    QCOMPARE(count, QStringLiteral("No fault: 2 cameras get their new settings"));
    QCOMPARE(key_header, QStringLiteral("Serial"));
    QVERIFY(!frame->BatchKind());
    QVERIFY(SetIpLines().empty());
  }

  // Every verdict the core gives is worded in Korean, its details kept: none is left in the
  // core's English (which the English windows show as it stands).
  void verdictsSpeakKorean() {
    // Nine cameras at 10.9.0.10 and on, the K-th with MAC ...:0K, but the third claims the first's.
    std::vector<orv::CameraRecord> records(9);
    for (size_t k = 0; k < records.size(); ++k) {
      records[k].ip_address = "10.9.0." + std::to_string(10 + k);
      records[k].name = "cam" + std::to_string(k);
      records[k].local_address = "10.9.0.1";
      records[k].mac[5] = static_cast<uint8_t>(k + 1);
    }
    records[2].mac[5] = 1;
    std::vector<orv::CameraRecord*> found;
    for (orv::CameraRecord& r : records) found.push_back(&r);
    const std::vector<orv::Adapter> adapters = {
        {"10.9.0.1", orv::ParseDottedNet("10.9.0.1"), orv::ParseDottedNet("255.255.255.0"), 1}};
    const std::string text =
        "mac,address,mask,gateway\n"
        "00:00:00:00:00:01,10.9.0.50,255.255.255.0,10.9.0.1\n"  // claimed twice
        "00:00:00:00:00:02,10.9.0.60,255.255.255.0,10.9.0.1\n"  // the same camera twice
        "00:00:00:00:00:02,10.9.0.61,255.255.255.0,10.9.0.1\n"
        "00:00:00:00:00:04,10.9.0.62,255.255.255.0,10.9.0.1\n"  // answering
        "00:00:00:00:00:05,10.9.0.70,255.255.255.0,10.9.0.1\n"  // the same address twice
        "00:00:00:00:00:06,10.9.0.70,255.255.255.0,10.9.0.1\n"
        "00:00:00:00:00:0f,dhcp,,\n"                             // not found
        "00:00:00:00:00:07,10.9.0.11,255.255.255.0,10.9.0.1\n"   // another camera's
        "00:00:00:00:00:08,10.8.0.5,255.255.255.0,10.8.0.1\n"    // outside the subnet
        "00:00:00:00:00:09,10.9.0.80,255.255.255.0,10.9.0.1\n";  // ok
    std::vector<orv::AddressPlanRow> rows;
    std::string error;
    QVERIFY2(orv::ParseAddressPlan(text, rows, error), error.c_str());
    const auto prober = [](const std::vector<uint32_t>& addresses) {
      std::vector<orv::AddressProbeResult> out(addresses.size());
      for (size_t k = 0; k < addresses.size(); ++k)
        if (orv::FormatDottedHost(addresses[k]) == "10.9.0.62") out[k] = {orv::AddressUse::kInUse, "02:aa:00:00:00:01"};
      return out;
    };
    const std::vector<orv::AddressPlanEntry> entries = orv::JudgeAddressPlan(rows, found, adapters, prober);
    std::set<orv::PlanFault> kinds;
    for (const orv::AddressPlanEntry& e : entries) {
      kinds.insert(e.fault);
      // English: the core's words as they stand.
      QCOMPARE(orv::AddressPlanCommand::VerdictText(e), QString::fromStdString(e.verdict));
    }
    QCOMPARE(kinds.size(), size_t{8});  // "ok" and every fault but bad settings (the address rules' own words)
    QTranslator korean;
    QVERIFY(korean.load(QLocale(QLocale::Korean), QStringLiteral("orvandel"), QStringLiteral("_"),
                        QStringLiteral(":/i18n")));
    QCoreApplication::installTranslator(&korean);
    const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&korean); });
    static const QRegularExpression kDetails(QStringLiteral("[0-9][0-9.:a-f]*"));
    for (const orv::AddressPlanEntry& e : entries) {
      const QString english = QString::fromStdString(e.verdict);
      const QString shown = orv::AddressPlanCommand::VerdictText(e);
      QVERIFY2(shown != english, qPrintable(english));
      // The numbers and addresses of the English are all in the Korean.
      for (const QRegularExpressionMatch& m : kDetails.globalMatch(english))
        QVERIFY2(shown.contains(m.captured()), qPrintable(shown + " / " + english));
    }
    QCOMPARE(orv::AddressPlanCommand::SettingText(rows[0].setting),
             QString::fromUtf8("10.9.0.50 \uB9C8\uC2A4\uD06C 255.255.255.0 \uAC8C\uC774\uD2B8\uC6E8\uC774 10.9.0.1"));
  }
};

QTEST_MAIN(AddressPlanTest)
#include "AddressPlan_test.moc"
