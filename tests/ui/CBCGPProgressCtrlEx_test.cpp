// The control extensions: the progress bar's timer 1, its stepping and marquee, and the
// status bar's two panes.

#include "ui/CBCGPProgressCtrlEx.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include "ui/CBCGPRibbonStatusBarEx.h"
#include "ui/ResourceIds.h"

using orv::CBCGPProgressCtrlEx;
using orv::CBCGPRibbonStatusBarEx;

class CBCGPProgressCtrlExTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void timerOneSteps() {
    CBCGPProgressCtrlEx bar;
    bar.SetRange32(0, 100);
    bar.SetStep(2);
    bar.StartTimer1(10);
    QVERIFY(bar.IsTimer1Running());
    QTRY_VERIFY(bar.GetPos() >= 6);
    bar.KillTimer1();
    const int stopped_at = bar.GetPos();
    QTest::qWait(60);
    QCOMPARE(bar.GetPos(), stopped_at);
  }

  void otherTimersDoNotStep() {
    CBCGPProgressCtrlEx bar;
    bar.SetStep(5);
    const int other = bar.startTimer(5);
    QVERIFY(other > 0);
    QTimerEvent tick(other);
    QApplication::sendEvent(&bar, &tick);
    QTest::qWait(40);
    QCOMPARE(bar.GetPos(), 0);
    bar.killTimer(other);
  }

  void stepWrapsAtTheTop_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("expected");
    QTest::newRow("inside") << 10 << 10 << 20;
    QTest::newRow("reaches the top") << 90 << 10 << 100;
    QTest::newRow("past the top") << 96 << 10 << 6;  // the overshoot counts from the bottom
    QTest::newRow("huge step") << 0 << 2147483647 << (2147483647 - 100) % 101;
  }

  void stepWrapsAtTheTop() {
    QFETCH(int, start);
    QFETCH(int, step);
    QFETCH(int, expected);
    CBCGPProgressCtrlEx bar;
    bar.SetRange32(0, 100);
    bar.SetPos(start);
    bar.SetStep(step);
    QCOMPARE(bar.StepIt(), start);
    QVERIFY(bar.GetPos() >= 0 && bar.GetPos() <= 100);
    QCOMPARE(bar.GetPos(), expected);
  }

  void marqueeKeepsThePosition() {
    CBCGPProgressCtrlEx bar;
    bar.SetRange32(0, 100);
    bar.SetPos(30);
    bar.SetMarquee(true);
    QCOMPARE(bar.maximum(), 0);  // Qt's busy indicator
    bar.SetMarquee(false);
    QCOMPARE(bar.maximum(), 100);
    QCOMPARE(bar.value(), 30);
  }

  void destroyedWhileTimerRuns() {
    QWidget parent;
    QPointer<CBCGPProgressCtrlEx> bar = new CBCGPProgressCtrlEx(&parent);
    bar->StartTimer1(5);
    QTRY_VERIFY(bar->GetPos() > 0);
    delete bar.data();
    QVERIFY(bar.isNull());
    // Under the sanitizers a tick reaching the dead bar would be reported here.
    QTest::qWait(50);
    QVERIFY(parent.findChildren<CBCGPProgressCtrlEx*>().isEmpty());
  }

  void statusBarPanes() {
    CBCGPRibbonStatusBarEx status;
    QCOMPARE(status.PaneText(orv::ids::ID_PANE_TOTAL), QStringLiteral("Total : 0   "));
    QCOMPARE(status.PaneText(orv::ids::ID_PANE_SELECTED), QStringLiteral("Selected : 0   "));
    QCOMPARE(status.Pane(orv::ids::ID_PANE_TOTAL)->toolTip(), QStringLiteral("Total Camera"));
    QVERIFY(status.SetPaneText(orv::ids::ID_PANE_SELECTED, QStringLiteral("Selected : 4")));
    QCOMPARE(status.findChild<QLabel*>(orv::ids::ControlName(orv::ids::ID_PANE_SELECTED))->text(),
             QStringLiteral("Selected : 4"));
    QVERIFY(!status.SetPaneText(1020, QStringLiteral("x")));
  }
};

QTEST_MAIN(CBCGPProgressCtrlExTest)
#include "CBCGPProgressCtrlEx_test.moc"
