// The discovery progress dialog: its Stop button (also Esc and the close request), the
// banner texts and layout, and its ending on its own once a real engine has no work left.

#include "ui/CDiscoveryDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "discovery/DiscoveryEngine.h"
#include "ops/CameraSession.h"
#include "ops/DeviceQueries.h"
#include "ui/CBCGPProgressCtrlEx.h"
#include "ui/ResourceIds.h"

using orv::CBCGPProgressCtrlEx;
using orv::CDiscoveryDlg;
using orv::ids::ControlName;
namespace ids = orv::ids;

namespace {
QPixmap RedBanner() {
  QPixmap banner(orv::ids::kBannerWidth, orv::ids::kBannerHeight);
  banner.fill(Qt::red);
  return banner;
}
}  // namespace

class CDiscoveryDlgTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void bannerText_data() {
    QTest::addColumn<int>("full_info");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("quick") << 0 << "Found ''"
                           << "Found '10.0.0.7'";
    QTest::newRow("full") << 1 << "Request firmware version info to ''"
                          << "Request firmware version info to '10.0.0.7'";
  }

  void bannerText() {
    QFETCH(int, full_info);
    QFETCH(QString, before);
    QFETCH(QString, after);
    CDiscoveryDlg dialog(QStringLiteral("Quick discovery oru-camera"), nullptr, RedBanner(), full_info, 1);
    QCOMPARE(dialog.BannerText(), before);
    dialog.SetCurrentCameraText(QStringLiteral("10.0.0.7"));
    QCOMPARE(dialog.BannerText(), after);
  }

  void layoutLeavesTheBannerStrip() {
    CDiscoveryDlg dialog(QStringLiteral("Discovery oru-camera"), nullptr, RedBanner(), 1, 3);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Discovery oru-camera"));
    QCOMPARE(dialog.BannerHeight(), 40);
    auto* message = dialog.findChild<QLabel*>(ControlName(ids::IDC_DISC_MESSAGE));
    auto* bar = dialog.findChild<CBCGPProgressCtrlEx*>(ControlName(ids::IDC_DISC_PROGRESS));
    auto* percent = dialog.findChild<QLabel*>(ControlName(ids::IDC_DISC_PERCENT));
    QVERIFY(message && bar && percent);
    QVERIFY(message->text().isEmpty());
    QVERIFY(message->y() >= 40);
    QVERIFY(bar->IsMarquee());
    QCOMPARE(bar->GetStep(), 2);
    QVERIFY(percent->isHidden());
    QCOMPARE(bar->geometry().right(), percent->geometry().right());
    QVERIFY(dialog.width() >= orv::ids::kBannerWidth);
    dialog.SetSecondLine(QStringLiteral("Retry ( 2 / 3 )"));
    QCOMPARE(dialog.SecondLine(), QStringLiteral("Retry ( 2 / 3 )"));
    // Stop sits below the second line, inside the dialog.
    const QRect stop = dialog.findChild<QWidget*>(ControlName(ids::IDC_DISC_CANCEL))->geometry();
    QVERIFY(stop.top() > dialog.findChild<QWidget*>(ControlName(ids::IDC_DISC_MESSAGE2))->geometry().bottom());
    QVERIFY(dialog.rect().contains(stop));

    const QImage shot = dialog.grab().toImage();
    QCOMPARE(QColor(shot.pixel(orv::ids::kBannerWidth - 5, 3)), QColor(Qt::red));
  }

  void stopEscAndCloseRequestStop_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop button") << "stop";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close request") << "close";
  }

  void stopEscAndCloseRequestStop() {
    QFETCH(QString, how);
    CDiscoveryDlg dialog(QStringLiteral("Quick discovery oru-camera"), nullptr, QPixmap(), 0, 1);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    dialog.show();  // no event loop runs before the checks, so the poll timer cannot end it
    QPushButton* stop = dialog.StopButton();
    QVERIFY(stop && stop->isVisible() && stop->isEnabled());
    QCOMPARE(stop->text(), QStringLiteral("Stop"));
    QVERIFY(!dialog.IsStopping());
    if (how == QLatin1String("stop")) QTest::mouseClick(stop, Qt::LeftButton);
    if (how == QLatin1String("esc")) QTest::keyClick(&dialog, Qt::Key_Escape);
    if (how == QLatin1String("close")) QVERIFY(!dialog.close());  // it ends with the discovery
    QVERIFY(dialog.IsStopping());
    QVERIFY(!stop->isEnabled());
    QCOMPARE(dialog.SecondLine(), QStringLiteral("Stopping..."));
    dialog.SetSecondLine(QStringLiteral("Retry ( 2 / 3 )"));  // a pass that began meanwhile
    QCOMPARE(dialog.SecondLine(), QStringLiteral("Stopping..."));
    QTRY_VERIFY(!dialog.isVisible());  // no engine work left: the next tick ends it
  }

  void endsWhenTheEngineIsIdle() {
    // A unicast run over an empty range: the engine's threads start and end without
    // sending anything anywhere.
    orv::CameraSession session;
    orv::DiscoveryEngine& engine = session.Engine();
    QVERIFY(engine.StartDiscovery(1, 2, 1, 0, 1, nullptr));
    CDiscoveryDlg dialog(QStringLiteral("Quick discovery oru-camera"), &engine, RedBanner(), 0, 1);
    QSignalSpy over(&dialog, &CDiscoveryDlg::DiscoveryOver);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    QTRY_COMPARE(over.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QVERIFY(!engine.IsDiscoveryBusy());
    QTest::qWait(250);  // the poll timer is dead: no second report
    QCOMPARE(over.count(), 1);
    engine.StopDiscovery();
  }
};

QTEST_MAIN(CDiscoveryDlgTest)
#include "CDiscoveryDlg_test.moc"
