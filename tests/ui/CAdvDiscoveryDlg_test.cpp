// The advanced discovery popup and its toolbar item: the retry count rules, Enter
// anywhere starts, Cancel asks for nothing, and each opening gives a fresh dialog.

#include "ui/CAdvDiscoveryDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ui/CAdvDiscoveryToolbarButton.h"
#include "ui/CBCGPEditEx.h"
#include "ui/ResourceIds.h"

using orv::CAdvDiscoveryDlg;
using orv::CAdvDiscoveryToolbarButton;
using orv::ids::ControlName;
using orv::ids::IDC_ADV_DISCOVERY;
using orv::ids::IDC_ADV_FULL_INFO;
using orv::ids::IDC_ADV_RETRY_COUNT;
using orv::ids::IDCANCEL;

class CAdvDiscoveryDlgTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void retryCountEdit_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("home");  // cursor to the start before typing
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("cleared") << "5" << false << "\b"
                             << "1" << 1;
    QTest::newRow("zero") << "5" << false << "\b0"
                          << "1" << 1;
    QTest::newRow("leading zero then 7") << "7" << true << "0"
                                         << "07" << 7;
    QTest::newRow("two characters at most") << "9" << false << "\b123"
                                            << "12" << 12;
    QTest::newRow("digits only") << "4" << false << "x-"
                                 << "4" << 4;
    QTest::newRow("ninety-nine") << "9" << false << "9"
                                 << "99" << 99;
  }

  void retryCountEdit() {
    QFETCH(QString, start);
    QFETCH(bool, home);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, count);
    CAdvDiscoveryDlg dialog;
    QLineEdit* edit = dialog.RetryEdit();
    QCOMPARE(edit->text(), QStringLiteral("1"));
    edit->setText(start);
    edit->setCursorPosition(home ? 0 : int(start.size()));
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), text);
    QCOMPARE(dialog.RetryCount(), count);
  }

  void enterAnywhereStarts_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("on Cancel") << ControlName(IDCANCEL);
    QTest::newRow("in the edit") << ControlName(IDC_ADV_RETRY_COUNT);
    QTest::newRow("on the check box") << ControlName(IDC_ADV_FULL_INFO);
  }

  void enterAnywhereStarts() {
    QFETCH(QString, focus);
    CAdvDiscoveryDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QCheckBox*>(ControlName(IDC_ADV_FULL_INFO))->setChecked(true);
    dialog.RetryEdit()->setText(QStringLiteral("3"));
    QSignalSpy started(&dialog, &CAdvDiscoveryDlg::RetryDiscoveryRequested);
    QSignalSpy finished(&dialog, &QDialog::finished);
    QWidget* target = dialog.findChild<QWidget*>(focus);
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().at(0).toInt(), 1);
    QCOMPARE(started.first().at(1).toInt(), 3);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }

  void buttonsOfTheDialog() {
    CAdvDiscoveryDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy started(&dialog, &CAdvDiscoveryDlg::RetryDiscoveryRequested);
    QTest::mouseClick(dialog.findChild<QPushButton*>(ControlName(IDCANCEL)), Qt::LeftButton);
    QCOMPARE(started.count(), 0);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    CAdvDiscoveryDlg again;
    again.show();
    QSignalSpy started_again(&again, &CAdvDiscoveryDlg::RetryDiscoveryRequested);
    QTest::mouseClick(again.findChild<QPushButton*>(ControlName(IDC_ADV_DISCOVERY)), Qt::LeftButton);
    QCOMPARE(started_again.count(), 1);
    QCOMPARE(started_again.first().at(0).toInt(), 0);
    QCOMPARE(started_again.first().at(1).toInt(), 1);
  }

  void toolbarItemOpensAPopupWithTheLastChoice() {
    QAction command(QString::fromUtf8(orv::ids::kTextDiscoveryAdvanced));
    QWidget toolbar;
    auto* item = new CAdvDiscoveryToolbarButton(&command, &toolbar);
    toolbar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toolbar));
    QCOMPARE(item->EditBox()->height(), 33);
    QSignalSpy started(item, &CAdvDiscoveryToolbarButton::RetryDiscoveryRequested);

    // The drop-down button of the edit box opens the popup.
    QAction* drop_down = item->EditBox()->findChild<QAction*>(QStringLiteral("dropDown"));
    QVERIFY(drop_down);
    drop_down->trigger();
    QPointer<CAdvDiscoveryDlg> popup = item->Popup();
    QVERIFY(popup && popup->isVisible());
    popup->RetryEdit()->setText(QStringLiteral("4"));
    popup->findChild<QCheckBox*>(ControlName(IDC_ADV_FULL_INFO))->setChecked(true);
    QTest::keyClick(popup->RetryEdit(), Qt::Key_Enter);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().at(0).toInt(), 1);
    QCOMPARE(started.first().at(1).toInt(), 4);
    QTRY_VERIFY(popup.isNull());  // deleted once closed

    // Command 32797 does the same as the drop-down button; the popup comes back with what
    // started the last discovery.
    item->OpenPopup();
    QVERIFY(item->Popup() != nullptr);
    QCOMPARE(item->Popup()->RetryCount(), 4);
    QCOMPARE(item->Popup()->FullInfo(), 1);
    // A popup cancelled changes nothing.
    item->Popup()->RetryEdit()->setText(QStringLiteral("9"));
    QTest::mouseClick(item->Popup()->findChild<QPushButton*>(ControlName(IDCANCEL)), Qt::LeftButton);
    QCOMPARE(item->LastRetryCount(), 4);
    QTRY_VERIFY(item->Popup() == nullptr);

    command.setEnabled(false);
    QVERIFY(!item->isEnabled());
  }
};

QTEST_MAIN(CAdvDiscoveryDlgTest)
#include "CAdvDiscoveryDlg_test.moc"
