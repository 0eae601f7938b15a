// "Set time…" from the windows against simulated cameras, as a user runs it: a full
// discovery from the Camera menu's keys shows each camera's clock (a vendor camera 2 h ahead,
// an ONVIF-only one 90 s behind, one that says OK to a new time and keeps its own), Ctrl+A
// on the list, the Camera menu again, "From this PC (UTC)" clicked and Enter. The rows then
// say what each camera's check found: two in sync, the third not changed with its clock still
// 10 min ahead, and the change log holds one line for each.

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>

#include "LabCameras.h"
#include "MemoryCredentialStore.h"
#include "MenuKeys.h"
#include "ModalAnswers.h"
#include "NetLab.h"
#include "ops/ChangeLog.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/CSetTimeDlg.h"
#include "ui/CameraListModel.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"

using orv::CameraListModel;
using orv::CCameraListCtrl;
using orv::CMainFrame;
namespace ids = orv::ids;
namespace lab = orv::lab;

namespace {

constexpr int kNet = 67;
constexpr int kTimeoutMs = 30000;

// The offset a Clock cell words, in seconds ("+2 h 00 min", "-1 min 30 s", "in sync" is 0);
// nullopt for any other text.
std::optional<long long> ClockSeconds(const QString& text) {
  if (text == QStringLiteral("in sync")) return 0;
  static const QRegularExpression words(
      QStringLiteral("^([+-])(?:(\\d+) h (\\d\\d) min|(\\d+) min (\\d\\d) s|(\\d+) s)$"));
  const QRegularExpressionMatch m = words.match(text);
  if (!m.hasMatch()) return std::nullopt;
  long long s = 0;
  if (!m.captured(2).isEmpty()) s = m.captured(2).toLongLong() * 3600 + m.captured(3).toLongLong() * 60;
  if (!m.captured(4).isEmpty()) s = m.captured(4).toLongLong() * 60 + m.captured(5).toLongLong();
  if (!m.captured(6).isEmpty()) s = m.captured(6).toLongLong();
  return m.captured(1) == QStringLiteral("-") ? -s : s;
}

}  // namespace

class SetTimeLabTest : public QObject {
  Q_OBJECT

 private:
  lab::NetLab lab_;
  lab::NetLab::Network* net_ = nullptr;
  std::vector<lab::LabCamera> cameras_;
  QTemporaryDir temp_;

  int RowOf(CCameraListCtrl* list, size_t camera) const {
    for (int row = 0; row < list->RowCount(); ++row)
      if (list->CellText(row, 0) == QString::fromStdString(cameras_[camera].ip)) return row;
    return -1;
  }

  // Each camera's Clock cell, in the cameras' order.
  QStringList Clocks(CCameraListCtrl* list) const {
    QStringList out;
    for (size_t i = 0; i < cameras_.size(); ++i) {
      const int row = RowOf(list, i);
      out << (row < 0 ? QStringLiteral("(no row)") : list->CellText(row, CameraListModel::kClockColumn));
    }
    return out;
  }

  // True when each Clock cell is within 1 s of `expected` (the reading may take a second).
  bool ClocksNear(CCameraListCtrl* list, const std::vector<long long>& expected) const {
    const QStringList clocks = Clocks(list);
    for (size_t i = 0; i < expected.size(); ++i) {
      const QString& text = clocks[static_cast<int>(i)];
      const std::optional<long long> s = ClockSeconds(text);
      // An offset of hours is shown to the minute, cut towards zero: 7199 s reads "+1 h 59 min".
      const long long room = text.contains(QStringLiteral(" h ")) ? 60 : 1;
      if (!s || std::llabs(*s - expected[i]) > room) return false;
    }
    return true;
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(temp_.isValid());
    ::setenv("ORVANDEL_USER", "timeadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "Clock-Lab-67", 1);
    ::setenv("ORVANDEL_STATE_DIR", temp_.filePath(QStringLiteral("state")).toLocal8Bit().constData(), 1);
    orv::MessageBox::Intercept(false);
    cameras_ = lab::MakeCameras(kNet, 3, 20);
    const std::string account = " auth=digest user=timeadm password=Clock-Lab-67";
    cameras_[0].extra = "clock=7200" + account;            // vendor, 2 h ahead
    cameras_[1].extra = "onvif=only clock=-90" + account;  // ONVIF only, 90 s behind
    cameras_[2].extra = "clock=600 time=fixed" + account;  // says OK, keeps its clock
    std::string error;
    net_ = lab::StartCameras(lab_, kNet, cameras_, &error);
    QVERIFY2(net_, error.c_str());
  }

  void fromPcBringsTwoInSyncAndTheCheckCatchesTheFixedOne() {
    CMainFrame frame;
    frame.SetCredentialStore(std::make_unique<orv::test::MemoryCredentialStore>());
    frame.Session().SetChangeRecorder(std::make_unique<orv::StateChangeLog>());
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CCameraListCtrl* list = frame.View()->List();

    // "Discovery (with full info)": every clock read, the vendor ones and the ONVIF one.
    MenuKey(frame, "cameraMenu", Qt::Key_C, Qt::Key_D);
    QTRY_VERIFY_WITH_TIMEOUT(list->RowCount() == 3 && !frame.Engine().IsDiscoveryBusy(), 15000);
    QTRY_VERIFY2_WITH_TIMEOUT(ClocksNear(list, {7200, -90, 600}), qPrintable(Clocks(list).join(QStringLiteral(" | "))),
                              10000);
    QVERIFY2(QStringList({"+1 h 59 min", "+2 h 00 min"})
                 .contains(list->CellText(RowOf(list, 0), CameraListModel::kClockColumn)),
             qPrintable(Clocks(list)[0]));
    QVERIFY2(QStringList({"-1 min 29 s", "-1 min 30 s", "-1 min 31 s"})
                 .contains(list->CellText(RowOf(list, 1), CameraListModel::kClockColumn)),
             qPrintable(Clocks(list)[1]));
    QVERIFY2(QStringList({"+9 min 59 s", "+10 min 00 s", "+10 min 01 s"})
                 .contains(list->CellText(RowOf(list, 2), CameraListModel::kClockColumn)),
             qPrintable(Clocks(list)[2]));

    // Ctrl+A on the list, "Set time…" from the Camera menu, "From this PC (UTC)" and Enter;
    // then the batch's box, answered with its OK.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(list->SelectedCount(), 3);
    QTRY_VERIFY(frame.MenuAction(ids::ID_SET_TIME)->isEnabled());  // as the window's timer finds it
    QString dialog_title, box_text;
    ModalDriver driver({[&](QWidget* modal) {
                          auto* dialog = qobject_cast<orv::CSetTimeDlg*>(modal);
                          QVERIFY(dialog);
                          dialog_title = dialog->windowTitle();
                          QTest::mouseClick(dialog->NtpButton(), Qt::LeftButton);
                          QVERIFY(!dialog->FromPcButton()->isChecked());
                          QTest::mouseClick(dialog->FromPcButton(), Qt::LeftButton);
                          QVERIFY(dialog->FromPcButton()->isChecked());
                          QTest::keyClick(dialog, Qt::Key_Return);
                        },
                        [&](QWidget* modal) {
                          auto* box = qobject_cast<QMessageBox*>(modal);
                          QVERIFY(box);
                          box_text = box->text();
                          QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                        }});
    MenuKey(frame, "cameraMenu", Qt::Key_C, Qt::Key_T);
    QTRY_VERIFY_WITH_TIMEOUT(driver.Done() && !frame.BatchKind(), kTimeoutMs);
    QCOMPARE(dialog_title, QStringLiteral("Set time"));
    QVERIFY2(box_text.startsWith(QStringLiteral("Completed")), qPrintable(box_text));
    QVERIFY2(box_text.contains(QStringLiteral("2 of 3 cameras did what was asked")), qPrintable(box_text));
    QVERIFY2(box_text.contains(QString::fromStdString(cameras_[2].ip)), qPrintable(box_text));

    // The settable cameras: done, and their check read the clock in sync.
    for (size_t i : {0, 1}) {
      const int row = RowOf(list, i);
      QCOMPARE(list->CellText(row, CameraListModel::kResultColumn), QStringLiteral("Success"));
      QCOMPARE(list->CellText(row, CameraListModel::kCheckColumn), QStringLiteral("in sync"));
      QCOMPARE(list->CellText(row, CameraListModel::kClockColumn), QStringLiteral("in sync"));
    }
    // The fixed one said OK; its check read the clock it kept.
    const int fixed = RowOf(list, 2);
    QCOMPARE(list->CellText(fixed, CameraListModel::kResultColumn), QStringLiteral("Success, not changed"));
    const QString check = list->CellText(fixed, CameraListModel::kCheckColumn);
    QVERIFY2(check.startsWith(QStringLiteral("clock +")), qPrintable(check));
    const std::optional<long long> kept = ClockSeconds(check.mid(6));
    QVERIFY2(kept && std::llabs(*kept - 600) <= 1, qPrintable(check));
    QVERIFY2(ClocksNear(list, {0, 0, 600}), qPrintable(Clocks(list).join(QStringLiteral(" | "))));

    // One line a camera in the change log, each from the PC, the fixed one not as asked.
    QFile log(temp_.filePath(QStringLiteral("state/changes.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QList<QByteArray> lines;
    for (const QByteArray& line : log.readAll().split('\n'))
      if (line.contains("\"action\":\"set-time\"")) lines << line;
    QCOMPARE(lines.size(), 3);
    for (const QByteArray& line : lines) QVERIFY2(line.contains("\"mode\":\"from-pc\""), line.constData());
    for (const QByteArray& line : lines) {
      const bool is_fixed = line.contains(("\"address\":\"" + cameras_[2].ip + "\"").c_str());
      QVERIFY2(line.contains(is_fixed ? "\"outcome\":\"Success, not changed\"" : "\"outcome\":\"Success\""),
               line.constData());
    }
  }
};

QTEST_MAIN(SetTimeLabTest)
#include "SetTimeLab_test.moc"
