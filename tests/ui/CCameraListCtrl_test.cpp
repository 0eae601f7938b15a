// The camera list: rows by record identity, raw-value sorting, the context menu's three
// cases, Ctrl+A, the result-cell progress bars and the web viewer seam.

#include "ui/CCameraListCtrl.h"

#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include "FakeCommandTarget.h"
#include "ui/CBCGPProgressCtrlEx.h"
#include "ui/DesktopServices.h"

using orv::CameraRecord;
using orv::CameraRecordPtr;
using orv::CBCGPProgressCtrlEx;
using orv::CCameraListCtrl;

namespace {
CameraRecordPtr MakeCamera(const char* ip, const char* name = "cam", uint16_t port = 80) {
  CameraRecordPtr record = orv::CreateCameraRecord();
  orv::CopyText(record->ip_address, ip);
  orv::CopyText(record->name, name);
  orv::CopyText(record->model, "M1");
  orv::CopyText(record->ip_mode, "DHCP");
  orv::CopyText(record->mac_text, "00:11:22:33:44:55");
  record->http_port = port;
  return record;
}

QList<int> ActionIds(const QMenu& menu) {
  QList<int> ids;
  for (QAction* action : menu.actions()) ids << (action->isSeparator() ? 0 : action->data().toInt());
  return ids;
}

QString IpColumn(const CCameraListCtrl& list) {
  QStringList texts;
  for (int row = 0; row < list.RowCount(); ++row) texts << list.CellText(row, 0);
  return texts.join(QLatin1Char(' '));
}
}  // namespace

class CCameraListCtrlTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void cellsFollowTheRecord() {
    CCameraListCtrl list;
    auto camera = MakeCamera("10.0.0.5", "gate", 0);
    QVERIFY(list.InsertCamera(camera.get()));
    QVERIFY(!list.InsertCamera(nullptr));
    QCOMPARE(list.RowCount(), 1);
    QCOMPARE(list.RecordAt(0), camera.get());
    QCOMPARE(list.CellText(0, 4), QStringLiteral("-"));
    QCOMPARE(list.CellText(0, 9), QString());
    QCOMPARE(list.model()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("Firmware UpdateTime"));
    QVERIFY(list.horizontalHeader()->font().bold());

    list.SetResultText(camera.get(), QStringLiteral("Success"));
    orv::CopyText(camera->firmware_version, "2.1.0");
    list.UpdateCamera(camera.get());
    QCOMPARE(list.CellText(0, 7), QStringLiteral("2.1.0"));
    QCOMPARE(list.CellText(0, 9), QStringLiteral("Success"));

    auto stranger = MakeCamera("10.0.0.6");
    list.UpdateCamera(stranger.get());  // not listed: ignored
    QCOMPARE(list.RowCount(), 1);
  }

  // A camera whose reply came from another address is listed, its address marked.
  void replyFromAnotherSenderIsMarked() {
    CCameraListCtrl list;
    auto honest = MakeCamera("10.0.0.5");
    auto claimed = MakeCamera("127.0.0.1");
    claimed->address_trust = orv::AddressTrust::kNever;
    orv::CopyText(claimed->reply_source, "10.0.0.9");
    QVERIFY(list.InsertCamera(honest.get()));
    QVERIFY(list.InsertCamera(claimed.get()));
    const int row = list.RecordAt(0) == claimed.get() ? 0 : 1;
    const QModelIndex marked = list.model()->index(row, 0);
    const QModelIndex plain = list.model()->index(1 - row, 0);
    QCOMPARE(marked.data(Qt::DisplayRole).toString(), QStringLiteral("127.0.0.1"));
    QVERIFY(marked.data(Qt::ToolTipRole).toString().contains(QStringLiteral("The reply came from 10.0.0.9.")));
    QVERIFY(marked.data(Qt::ForegroundRole).isValid());
    QCOMPARE(plain.data(Qt::ToolTipRole).toString(), QStringLiteral("10.0.0.5"));
    QVERIFY(!plain.data(Qt::ForegroundRole).isValid());
  }

  void sortByRawValues_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QString>("expected");  // the IP column after sorting
    // Cameras: a 192.168.1.10 "alpha" 443, b 192.168.1.9 "Zulu" 80, c 10.0.0.5 "zed" 0,
    // d 192.168.1.1 "beta" 8080, e "bogus" "Alpha" 80.
    QTest::newRow("ip ascending") << 0 << true << "10.0.0.5 192.168.1.1 192.168.1.9 192.168.1.10 bogus";
    QTest::newRow("ip descending") << 0 << false << "bogus 192.168.1.10 192.168.1.9 192.168.1.1 10.0.0.5";
    QTest::newRow("port ascending, - first") << 4 << true << "10.0.0.5 192.168.1.9 bogus 192.168.1.10 192.168.1.1";
    QTest::newRow("name case-sensitive") << 1 << true << "bogus 192.168.1.9 192.168.1.10 192.168.1.1 10.0.0.5";
  }

  void sortByRawValues() {
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QString, expected);
    std::vector<CameraRecordPtr> cameras;
    cameras.push_back(MakeCamera("192.168.1.10", "alpha", 443));
    cameras.push_back(MakeCamera("192.168.1.9", "Zulu", 80));
    cameras.push_back(MakeCamera("10.0.0.5", "zed", 0));
    cameras.push_back(MakeCamera("192.168.1.1", "beta", 8080));
    cameras.push_back(MakeCamera("bogus", "Alpha", 80));
    CCameraListCtrl list;
    for (auto& camera : cameras) list.InsertCamera(camera.get());
    list.Sort(column, ascending);
    QCOMPARE(IpColumn(list), expected);
  }

  void compareCamerasIsThreeWay() {
    auto low = MakeCamera("10.0.0.5", "a", 0);
    auto high = MakeCamera("192.168.1.1", "a", 8080);
    auto absent = MakeCamera("1.1.1.1");
    CCameraListCtrl list;
    list.InsertCamera(low.get());
    list.InsertCamera(high.get());
    QVERIFY(list.CompareCameras(low.get(), high.get(), 0) < 0);
    QVERIFY(list.CompareCameras(high.get(), low.get(), 4) > 0);
    QCOMPARE(list.CompareCameras(low.get(), high.get(), 1), 0);
    QCOMPARE(list.CompareCameras(low.get(), absent.get(), 0), 0);
  }

  void headerClickSortsThenReverses() {
    auto a = MakeCamera("192.168.1.9");
    auto b = MakeCamera("10.0.0.5");
    auto c = MakeCamera("192.168.1.10");
    CCameraListCtrl list;
    list.resize(900, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    for (CameraRecord* record : {a.get(), b.get(), c.get()}) list.InsertCamera(record);
    QHeaderView* header = list.horizontalHeader();
    const QPoint ip_section(header->sectionViewportPosition(0) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, ip_section);
    QCOMPARE(IpColumn(list), QStringLiteral("10.0.0.5 192.168.1.9 192.168.1.10"));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, ip_section);
    QCOMPARE(IpColumn(list), QStringLiteral("192.168.1.10 192.168.1.9 10.0.0.5"));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
  }

  void selectionFollowsRowsThroughSort() {
    auto a = MakeCamera("192.168.1.9");
    auto b = MakeCamera("10.0.0.5");
    auto c = MakeCamera("192.168.1.10");
    CCameraListCtrl list;
    for (CameraRecord* record : {a.get(), b.get(), c.get()}) list.InsertCamera(record);
    list.selectRow(0);  // a
    list.selectionModel()->select(list.model()->index(2, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);  // c
    list.Sort(0, false);                                                                     // c, a, b
    const std::vector<CameraRecord*> expected = {c.get(), a.get()};
    QCOMPARE(list.SelectedRecords(), expected);
  }

  void contextMenuCases_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("on_row");
    QTest::addColumn<QList<int>>("expected");
    using namespace orv::ids;
    QTest::newRow("empty list") << 0 << false
                                << QList<int>{ID_DISCOVERY_FULL,    ID_DISCOVERY_QUICK, ID_DISCOVERY_ADVANCED, 0, 0, 0,
                                              ID_DEVICE_CREDENTIALS};
    QTest::newRow("empty space") << 2 << false << QList<int>{ID_DISCOVERY_FULL,
                                                             ID_DISCOVERY_QUICK,
                                                             ID_DISCOVERY_ADVANCED,
                                                             0,
                                                             ID_EXPORT_TEXT,
                                                             ID_EXPORT_EXCEL,
                                                             0,
                                                             0,
                                                             ID_DEVICE_CREDENTIALS};
    QTest::newRow("on a row") << 2 << true
                              << QList<int>{ID_DISCOVERY_FULL,
                                            ID_DISCOVERY_QUICK,
                                            ID_DISCOVERY_ADVANCED,
                                            ID_WEB_VIEWER,
                                            0,
                                            ID_EXPORT_TEXT,
                                            ID_EXPORT_EXCEL,
                                            0,
                                            ID_REBOOT,
                                            ID_FACTORY_DEFAULT,
                                            ID_FIRMWARE_UPDATE,
                                            ID_SET_TIME,
                                            ID_HTTP_COMMAND,
                                            ID_CHANGE_PASSWORD,
                                            0,
                                            ID_DEVICE_CREDENTIALS};
  }

  void contextMenuCases() {
    QFETCH(int, rows);
    QFETCH(bool, on_row);
    QFETCH(QList<int>, expected);
    FakeCommandTarget frame;
    std::vector<CameraRecordPtr> cameras;
    CCameraListCtrl list;
    list.SetCommandTarget(&frame);
    list.resize(900, 300);
    for (int i = 0; i < rows; ++i) {
      cameras.push_back(MakeCamera("10.0.0.1"));
      list.InsertCamera(cameras.back().get());
    }
    const QPoint point = on_row ? list.visualRect(list.model()->index(0, 1)).center() : QPoint(20, 280);
    std::unique_ptr<QMenu> menu = list.BuildContextMenu(point);
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("Command"));
    QCOMPARE(ActionIds(*menu), expected);
    // Entries are the frame's own actions, so they carry its enabled state and handlers.
    QCOMPARE(menu->actions().first(), frame.CommandAction(orv::ids::ID_DISCOVERY_FULL));
  }

  void contextMenuEventPopsUpOnTheMainWindow() {
    FakeCommandTarget frame;
    QWidget window;
    auto* list = new CCameraListCtrl(&window);
    list->SetCommandTarget(&frame);
    window.resize(600, 300);
    list->resize(600, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint pos(30, 250);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(list->viewport(), &event);
    QMenu* menu = window.findChild<QMenu*>(orv::ids::ControlName(orv::ids::IDR_CONTEXT_MENU));
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    menu->close();
  }

  void ctrlASelectsAll_data() {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("selected");
    QTest::newRow("Ctrl+A") << int(Qt::ControlModifier) << 3;
    QTest::newRow("Ctrl+Shift+A") << int(Qt::ControlModifier | Qt::ShiftModifier) << 0;
    QTest::newRow("Ctrl+Alt+A") << int(Qt::ControlModifier | Qt::AltModifier) << 0;
    QTest::newRow("A alone") << int(Qt::NoModifier) << 0;
  }

  void ctrlASelectsAll() {
    QFETCH(int, modifiers);
    QFETCH(int, selected);
    std::vector<CameraRecordPtr> cameras;
    CCameraListCtrl list;
    for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
      cameras.push_back(MakeCamera(ip));
      list.InsertCamera(cameras.back().get());
    }
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.clearSelection();
    QTest::keyClick(&list, Qt::Key_A, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(list.SelectedCount(), selected);
  }

  void resultCellGetsABarWhenPainted() {
    auto idle = MakeCamera("10.0.0.1");
    auto busy = MakeCamera("10.0.0.2");
    CCameraListCtrl list;
    list.InsertCamera(idle.get());
    list.InsertCamera(busy.get());
    list.SetBusy(busy.get(), true);
    QCOMPARE(list.ProgressBarFor(idle.get()), nullptr);  // not painted yet
    list.resize(1300, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTRY_VERIFY(list.ProgressBarFor(busy.get()) != nullptr);
    QTRY_VERIFY(list.ProgressBarFor(idle.get()) != nullptr);
    CBCGPProgressCtrlEx* busy_bar = list.ProgressBarFor(busy.get());
    QTRY_VERIFY(busy_bar->isVisible());
    QVERIFY(!list.ProgressBarFor(idle.get())->isVisible());
    QCOMPARE(busy_bar->RangeHigh(), 100);
    QCOMPARE(busy_bar->objectName(), orv::ids::ProgressBarName(1));
    // The bar lies over the row's "Cmd Result" cell.
    const QRect cell = list.visualRect(list.model()->index(1, 9));
    QVERIFY(cell.contains(busy_bar->parentWidget()->geometry().center()));

    // Sorting moves the bar with its row.
    list.Sort(0, false);
    QCOMPARE(list.RecordAt(0), busy.get());
    QTRY_VERIFY(list.visualRect(list.model()->index(0, 9)).contains(busy_bar->parentWidget()->geometry().center()));

    // A command batch starts while another one still works on `busy`: only the idle row
    // is cleared; the busy one keeps its state, its bar and its text.
    busy_bar->SetPos(40);
    busy_bar->SetMarquee(true);
    busy_bar->StartTimer1(100);
    list.SetResultText(busy.get(), QStringLiteral("Success"));
    list.SetResultText(idle.get(), QStringLiteral("Fail"));
    list.ClearCommandResults();
    QCOMPARE(list.CellText(list.RowOf(idle.get()), 9), QString());
    QCOMPARE(list.CellText(list.RowOf(busy.get()), 9), QStringLiteral("Success"));
    QVERIFY(list.IsBusy(busy.get()) && busy_bar->IsTimer1Running() && busy_bar->GetPos() == 40);
    // Once its result is in, the next batch clears it: every bar stopped, hidden and at 0.
    list.SetBusy(busy.get(), false);
    list.SetResultText(busy.get(), QStringLiteral("Fail"));
    list.ClearCommandResults();
    QVERIFY(!list.IsBusy(busy.get()));
    QCOMPARE(busy_bar->GetPos(), 0);
    QVERIFY(!busy_bar->IsMarquee());
    QVERIFY(!busy_bar->IsTimer1Running());
    QVERIFY(!busy_bar->isVisible());
    QCOMPARE(list.CellText(1, 9), QString());

    // A job starts on the camera; refreshing shows its bar again.
    list.SetBusy(busy.get(), true);
    list.RefreshProgressBars();
    QVERIFY(busy_bar->isVisible());
  }

  void deletingRowsDestroysBarsNotRecords() {
    auto camera = MakeCamera("10.0.0.1");
    CCameraListCtrl list;
    list.InsertCamera(camera.get());
    list.SetBusy(camera.get(), true);
    list.resize(1300, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTRY_VERIFY(list.ProgressBarFor(camera.get()) != nullptr);
    QPointer<CBCGPProgressCtrlEx> bar = list.ProgressBarFor(camera.get());
    bar->StartTimer1(100);  // a command still running when the list is cleared
    list.DeleteAllRows();
    QVERIFY(bar.isNull());
    QCOMPARE(list.ProgressBarFor(camera.get()), nullptr);
    QCOMPARE(list.RowCount(), 0);
    QCOMPARE(QString::fromUtf8(camera->ip_address), QStringLiteral("10.0.0.1"));  // record untouched
    QTest::qWait(250);  // the dead bar's timer would fire here
  }

  void doubleClickOpensTheCameraPage() {
    auto camera = MakeCamera("10.1.2.3", "cam", 8080);
    CCameraListCtrl list;
    QList<QUrl> opened;
    orv::DesktopServices::SetOpener([&opened](const QUrl& url) {
      opened << url;
      return true;
    });
    list.InsertCamera(camera.get());
    list.resize(900, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(0, 2)).center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, 280));  // below the rows
    QCOMPARE(opened.size(), 1);
    // The camera serves its page on 8080: the page is opened there.
    QCOMPARE(opened.first().toString(), QStringLiteral("http://10.1.2.3:8080/"));
    orv::DesktopServices::SetOpener(nullptr);
  }
};

QTEST_MAIN(CCameraListCtrlTest)
#include "CCameraListCtrl_test.moc"
