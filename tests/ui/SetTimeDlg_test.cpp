// The set-time dialog as a user meets it: typing NTP servers chooses NTP, a name that is
// none keeps OK disabled and says why (Enter does nothing), good servers and Enter accept;
// "From this PC (UTC)" with Enter accepts at once.
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ui/CSetTimeDlg.h"

using orv::CSetTimeDlg;

class SetTimeDlgTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void typedServersAndEnter() {
    CSetTimeDlg dialog(nullptr, 3);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.FromPcButton()->isChecked());
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isEnabled());

    QTest::mouseClick(dialog.ServersEdit(), Qt::LeftButton);
    QTest::keyClicks(dialog.ServersEdit(), QStringLiteral("10.61.57.1, time_server!"));
    QVERIFY(dialog.NtpButton()->isChecked());  // typing servers chose NTP
    QVERIFY(!ok->isEnabled());
    QVERIFY(dialog.MessageLabel()->text().contains(QStringLiteral("dotted IPv4 address")));
    QTest::keyClick(dialog.ServersEdit(), Qt::Key_Return);
    QVERIFY(dialog.isVisible());  // not accepted: nothing would be sent
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // Take back the bad name and type a good one.
    for (int i = 0; i < 12; ++i) QTest::keyClick(dialog.ServersEdit(), Qt::Key_Backspace);
    QTest::keyClicks(dialog.ServersEdit(), QStringLiteral("pool.ntp.org"));
    QCOMPARE(dialog.ServersEdit()->text(), QStringLiteral("10.61.57.1, pool.ntp.org"));
    QVERIFY(ok->isEnabled());
    QVERIFY(dialog.MessageLabel()->text().isEmpty());
    QTest::keyClick(dialog.ServersEdit(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.Setting().ntp);
    QCOMPARE(dialog.Setting().servers, (std::vector<std::string>{"10.61.57.1", "pool.ntp.org"}));
  }

  void emptyServersAreRefusedAndFromPcIsTaken() {
    CSetTimeDlg dialog(nullptr, 1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QTest::mouseClick(dialog.NtpButton(), Qt::LeftButton);
    QVERIFY(dialog.NtpButton()->isChecked());
    QVERIFY(!ok->isEnabled());
    QVERIFY(dialog.MessageLabel()->text().contains(QStringLiteral("Type one NTP server")));
    QTest::mouseClick(dialog.FromPcButton(), Qt::LeftButton);
    QVERIFY(ok->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.Setting().ntp);
    QVERIFY(dialog.Setting().servers.empty());
  }
};

QTEST_MAIN(SetTimeDlgTest)
#include "SetTimeDlg_test.moc"
