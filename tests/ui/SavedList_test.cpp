// "Save list…" and "Compare with saved list…" from the main window's File menu, by real key
// and mouse events: the saved file is what `orvandel-cli diff` (a separate process) reads,
// a comparison marks the rows and lists the gone cameras greyed after the others, never
// selected, counted or exported; a bad file changes nothing; "Clear comparison" and a new
// discovery take it all away. The list is filled as the engine fills it, without cameras.

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>

#include "CliProcess.h"
#include "MenuKeys.h"
#include "ShellTestRecords.h"
#include "ui/CBCGPRibbonStatusBarEx.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/CameraListModel.h"
#include "ui/DesktopServices.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"

using orv::CameraListModel;
using orv::CCameraListCtrl;
using orv::CMainFrame;
using shelltest::DeliveringThread;
namespace ids = orv::ids;

namespace {

struct Cam {
  const char* ip;
  int serial;  // the MAC's last bytes
  const char* name;
  const char* firmware;
};

std::vector<orv::CameraRecordPtr> Records(const std::vector<Cam>& cams) {
  std::vector<orv::CameraRecordPtr> out;
  for (const Cam& c : cams) {
    out.push_back(shelltest::MakeRecord(c.ip, c.serial, c.name));
    orv::CopyText(out.back()->firmware_version, c.firmware);
  }
  return out;
}

void Deliver(CMainFrame& frame, const std::vector<Cam>& cams) {
  DeliveringThread sender(&frame, Records(cams));
  QTRY_VERIFY(sender.Done());
  sender.Join();
  QCOMPARE(sender.Delivered(), static_cast<int>(cams.size()));
}

QString Summary(CMainFrame& frame) {
  auto* label = frame.statusBar()->findChild<QLabel*>(QStringLiteral("comparisonSummary"));
  return label && label->isVisible() ? label->text() : QString();
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int RowOfAddress(const CCameraListCtrl& list, const QString& ip) {
  for (int row = 0; row < list.model()->rowCount(); ++row)
    if (list.CellText(row, 0) == ip) return row;
  return -1;
}

}  // namespace

class SavedListTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir temp_;
  QList<QUrl> opened_;

  // The cameras of the first discovery, and of the second: 10.1.0.2 moved to .22, 10.1.0.3 got
  // another firmware, 10.1.0.4 is gone, 10.1.0.6 is new.
  const std::vector<Cam> before_ = {{"10.1.0.1", 1, "Lobby", "3.2.1"},
                                    {"10.1.0.2", 2, "Gate", "3.2.1"},
                                    {"10.1.0.3", 3, "Dock", "3.2.1"},
                                    {"10.1.0.4", 4, "Roof", "3.1.9"},
                                    {"10.1.0.5", 5, "Stairs", "3.2.1"}};
  const std::vector<Cam> after_ = {{"10.1.0.1", 1, "Lobby", "3.2.1"},
                                   {"10.1.0.22", 2, "Gate", "3.2.1"},
                                   {"10.1.0.3", 3, "Dock", "3.3.0"},
                                   {"10.1.0.5", 5, "Stairs", "3.2.1"},
                                   {"10.1.0.6", 6, "Garden", "3.2.1"}};

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(temp_.isValid());
    QStandardPaths::setTestModeEnabled(true);
    QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).clear();
    orv::FileDialog::Intercept(true);
    orv::DesktopServices::SetOpener([this](const QUrl& url) {
      opened_ << url;
      return true;
    });
  }

  void init() {
    orv::FileDialog::Intercept(false);  // drops the names an earlier test left
    orv::FileDialog::Intercept(true);
    orv::FileDialog::ClearFilters();
    orv::MessageBox::Intercept(false);
    orv::MessageBox::ClearShown();
  }

  void SaveCompareAndClearFromTheWindow() {
    CMainFrame frame;
    frame.show();
    CCameraListCtrl* list = frame.View()->List();
    const QAbstractItemModel* model = list->model();
    Deliver(frame, before_);
    list->Sort(0, true);

    // Saved twice: the command-line tool reads both and finds them equal.
    const QString first = temp_.filePath(QStringLiteral("first.json"));
    const QString second = temp_.filePath(QStringLiteral("second.json"));
    orv::FileDialog::QueueFileName(first);
    MenuKey(frame, "fileMenu", Qt::Key_F, Qt::Key_S);
    QCOMPARE(orv::FileDialog::Filters(), QStringList{QStringLiteral("Camera lists (*.json)")});
    QVERIFY2(orv::FileDialog::Suggestions().value(0).endsWith(
                 QStringLiteral("/cameras-%1.json").arg(QDate::currentDate().toString(Qt::ISODate))),
             qPrintable(orv::FileDialog::Suggestions().value(0)));
    QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("5 cameras saved to ") + first);
    orv::FileDialog::QueueFileName(second);
    MenuKey(frame, "fileMenu", Qt::Key_F, Qt::Key_S);
    QCOMPARE(ReadAll(first), ReadAll(second));
    const orv::lab::CliRun equal =
        orv::lab::RunCli({"diff", QFile::encodeName(first).toStdString(), QFile::encodeName(second).toStdString()});
    QCOMPARE(equal.status, 0);
    QCOMPARE(QString::fromStdString(equal.out), QStringLiteral("no difference\n"));

    // A discovery empties the list; it then finds the cameras as they are now.
    QVERIFY(frame.CanDiscover());
    frame.RunDiscovery(0, 1);
    QTRY_VERIFY(!frame.Engine().IsDiscoveryBusy());
    QCOMPARE(list->RowCount(), 0);
    Deliver(frame, after_);
    list->Sort(0, true);
    QCOMPARE(frame.StatusBar()->PaneText(ids::ID_PANE_TOTAL), QStringLiteral("Total : 5"));

    orv::FileDialog::QueueFileName(first);
    MenuKey(frame, "fileMenu", Qt::Key_F, Qt::Key_C);
    QCOMPARE(Summary(frame), QStringLiteral("1 new, 1 moved, 1 changed, 1 gone"));
    QVERIFY(list->HasComparison());
    QCOMPARE(list->RowCount(), 5);
    QCOMPARE(model->rowCount(), 6);
    // Each row's marks, and what its address's tip adds below the address.
    const std::map<QString, std::pair<int, QString>> expected = {
        {"10.1.0.1", {CameraListModel::kMarkNone, ""}},
        {"10.1.0.22", {CameraListModel::kMarkMoved, "\nMoved: 10.1.0.2 \u2192 10.1.0.22"}},
        {"10.1.0.3", {CameraListModel::kMarkChanged, "\nFirmware changed: 3.2.1 \u2192 3.3.0"}},
        {"10.1.0.5", {CameraListModel::kMarkNone, ""}},
        {"10.1.0.6", {CameraListModel::kMarkNew, "\nNew: not in the saved list"}},
    };
    auto check_marks = [&] {
      for (const auto& [ip, mark] : expected) {
        const int row = RowOfAddress(*list, ip);
        QVERIFY2(row >= 0 && row < list->RowCount(), qPrintable(ip));
        const QModelIndex cell = model->index(row, 0);
        QCOMPARE(cell.data(CameraListModel::kComparisonRole).toInt(), mark.first);
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), ip + mark.second);
        QCOMPARE(cell.data(Qt::DecorationRole).isNull(), mark.first == CameraListModel::kMarkNone);
      }
      // The gone camera: last, greyed, no record, never selectable; its tip names the file's line.
      const int gone = model->rowCount() - 1;
      QCOMPARE(list->CellText(gone, 0), QStringLiteral("10.1.0.4"));
      QCOMPARE(list->CellText(gone, 1), QStringLiteral("Roof"));
      QCOMPARE(list->CellText(gone, CameraListModel::kFirmwareColumn), QStringLiteral("3.1.9"));
      QVERIFY(list->RecordAt(gone) == nullptr);
      QCOMPARE(model->index(gone, 0).data(CameraListModel::kComparisonRole).toInt(), int(CameraListModel::kMarkGone));
      QCOMPARE(model->index(gone, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
      QVERIFY(!(model->flags(model->index(gone, 0)) & Qt::ItemIsSelectable));
      QCOMPARE(model->index(gone, 2).data(Qt::ToolTipRole).toString(),
               QStringLiteral("Gone: in first.json (line 5), not in this list\n10.1.0.4"));
    };
    check_marks();

    // Whatever the sort (header clicks), the gone camera stays at the end.
    QHeaderView* header = list->horizontalHeader();
    for (int column : {1, 0, 0}) {
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
      QCOMPARE(list->CellText(model->rowCount() - 1, 0), QStringLiteral("10.1.0.4"));
    }
    QVERIFY(!list->SortAscending());
    QCOMPARE(list->CellText(0, 0), QStringLiteral("10.1.0.22"));  // descending by address
    check_marks();

    // Ctrl+A selects the five cameras, not the gone one; a click on it selects nothing.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(list->SelectedCount(), 5);
    QCOMPARE(list->SelectedRecords().size(), size_t{5});
    QVERIFY(!list->selectionModel()->isRowSelected(model->rowCount() - 1, {}));
    QCOMPARE(frame.StatusBar()->PaneText(ids::ID_PANE_SELECTED), QStringLiteral("Selected : 5"));
    QCOMPARE(frame.StatusBar()->PaneText(ids::ID_PANE_TOTAL), QStringLiteral("Total : 5"));
    list->scrollToBottom();
    const QRect gone_cell = list->visualRect(model->index(model->rowCount() - 1, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, gone_cell.center());
    QVERIFY(list->SelectedRecords().empty());
    QCOMPARE(frame.StatusBar()->PaneText(ids::ID_PANE_SELECTED), QStringLiteral("Selected : 0"));

    // The text export and a new saved list hold the five cameras only.
    orv::MessageBox::Intercept(true);
    const QString text = temp_.filePath(QStringLiteral("list.txt"));
    orv::FileDialog::QueueFileName(text);
    MenuKey(frame, "fileMenu", Qt::Key_F, Qt::Key_T);
    const QList<QByteArray> lines = ReadAll(text).split('\n');
    QCOMPARE(lines.size(), 8);  // header, five cameras, the empty last line, and after its LF
    QVERIFY(!ReadAll(text).contains("10.1.0.4"));
    const QString now = temp_.filePath(QStringLiteral("now.json"));
    orv::FileDialog::QueueFileName(now);
    MenuKey(frame, "fileMenu", Qt::Key_F, Qt::Key_S);
    orv::MessageBox::Intercept(false);
    QVERIFY(!ReadAll(now).contains("10.1.0.4"));
    // The command line finds what the window marked.
    const orv::lab::CliRun differ =
        orv::lab::RunCli({"diff", QFile::encodeName(first).toStdString(), QFile::encodeName(now).toStdString()});
    QCOMPARE(differ.status, 1);
    QVERIFY2(QString::fromStdString(differ.out).endsWith(QStringLiteral("1 new, 1 gone, 1 moved, 1 changed\n")),
             differ.out.c_str());

    // A bad file: a box names it and the fault's line, and the comparison shown stays.
    const QString bad = temp_.filePath(QStringLiteral("bad.json"));
    QFile bad_file(bad);
    QVERIFY(bad_file.open(QIODevice::WriteOnly));
    bad_file.write("[\n {\"mac\": \"00:1A:2B:00:00:01\", \"ip_address\": \"10.1.0.1\"},\n {\"mac\": 7}\n]\n");
    bad_file.close();
    QString box_text;
    QTimer answer;
    connect(&answer, &QTimer::timeout, &frame, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      answer.stop();
      box_text = box->text();
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    answer.start(20);
    orv::FileDialog::QueueFileName(bad);
    MenuKey(frame, "fileMenu", Qt::Key_F, Qt::Key_C);
    QTRY_VERIFY(!box_text.isEmpty());
    QVERIFY2(box_text.startsWith(bad + QStringLiteral(" is not a saved camera list:\nline 3")), qPrintable(box_text));
    QVERIFY2(box_text.endsWith(QStringLiteral("Nothing was compared.")), qPrintable(box_text));
    QCOMPARE(model->rowCount(), 6);
    check_marks();
    QCOMPARE(Summary(frame), QStringLiteral("1 new, 1 moved, 1 changed, 1 gone"));

    // "Clear comparison" takes the marks, the gone row and the counts away.
    QTRY_VERIFY(frame.CommandAction(ids::ID_CLEAR_COMPARISON)->isEnabled());
    MenuKey(frame, "fileMenu", Qt::Key_F, Qt::Key_L);
    QVERIFY(!list->HasComparison());
    QCOMPARE(model->rowCount(), 5);
    for (int row = 0; row < model->rowCount(); ++row) {
      QCOMPARE(model->index(row, 0).data(CameraListModel::kComparisonRole).toInt(), int(CameraListModel::kMarkNone));
      QCOMPARE(model->index(row, 0).data(Qt::ToolTipRole).toString(), list->CellText(row, 0));
    }
    QVERIFY(Summary(frame).isEmpty());
    QTRY_VERIFY(!frame.CommandAction(ids::ID_CLEAR_COMPARISON)->isEnabled());

    // Compared again, then a new discovery: the list starts empty, with no comparison.
    orv::FileDialog::QueueFileName(first);
    MenuKey(frame, "fileMenu", Qt::Key_F, Qt::Key_C);
    QCOMPARE(model->rowCount(), 6);
    QCOMPARE(Summary(frame), QStringLiteral("1 new, 1 moved, 1 changed, 1 gone"));
    frame.RunDiscovery(0, 1);
    QTRY_VERIFY(!frame.Engine().IsDiscoveryBusy());
    QVERIFY(!list->HasComparison());
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(Summary(frame).isEmpty());
    Deliver(frame, before_);
    QCOMPARE(model->rowCount(), 5);
    for (int row = 0; row < model->rowCount(); ++row) QVERIFY(model->index(row, 0).data(Qt::DecorationRole).isNull());
  }

  // A save that fails says why in a box and leaves the chosen file as it was, and no other.
  void FailedSaveLeavesTheOldFile_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder missing") << "missing"
                                    << "No such file or directory";
    QTest::newRow("full disk") << "full"
                               << "No space left on device";
  }

  void FailedSaveLeavesTheOldFile() {
    QFETCH(QString, where);
    QFETCH(QString, reason);
    CMainFrame frame;
    frame.show();
    Deliver(frame, before_);
    QString folder = temp_.filePath(QStringLiteral("no-such-folder"));
    if (where == QLatin1String("full")) {
      // A one-page file system of its own, in a mount namespace of the test's own, whose page
      // the old list holds.
      if (::geteuid() != 0) QSKIP("needs root for a private mount namespace");
      if (::unshare(CLONE_NEWNS) != 0) QSKIP("no private mount namespace here");
      QVERIFY(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);
      folder = temp_.filePath(QStringLiteral("tiny"));
      QVERIFY(QDir().mkpath(folder));
      QVERIFY(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=4k") == 0);
    }
    const QString path = folder + QStringLiteral("/cameras.json");
    const QByteArray old_list = "[]\n";
    if (where == QLatin1String("full")) {
      QFile old(path);
      QVERIFY(old.open(QIODevice::WriteOnly));
      QCOMPARE(old.write(old_list), old_list.size());
      old.close();
    }
    orv::MessageBox::Intercept(true);
    orv::FileDialog::QueueFileName(path);
    frame.OnCommand(ids::ID_SAVE_LIST);
    QCOMPARE(orv::MessageBox::Shown().size(), size_t{1});
    const orv::ShownBox& box = orv::MessageBox::Shown()[0];
    QCOMPARE(box.caption, QStringLiteral("Save list"));
    QCOMPARE(box.icon, int(orv::MessageBox::kError));
    QVERIFY2(box.text.contains(path) && box.text.endsWith(reason), qPrintable(box.text));
    if (where == QLatin1String("full")) {
      QCOMPARE(ReadAll(path), old_list);
      QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
               QStringList{QStringLiteral("cameras.json")});
      ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    } else {
      QVERIFY(!QFile::exists(path));
    }
  }
};

QTEST_MAIN(SavedListTest)
#include "SavedList_test.moc"
