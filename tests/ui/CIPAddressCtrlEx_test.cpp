// The address controls as the user types into them: whole dotted addresses typed from any
// octet, pasted addresses, an octet above 255 refused at the field; the linked From/To
// pair: mirroring while typing, the fixed "255", and the span rule applied when the user
// leaves To's third field.

#include "ui/CIPAddressCtrlEx.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "ui/CEditIPSub.h"

using orv::CEditIPSub;
using orv::CIPAddressCtrlEx;

namespace {
struct LinkedPair {
  QWidget window;
  CIPAddressCtrlEx* from;
  CIPAddressCtrlEx* to;
  QLineEdit* elsewhere;

  LinkedPair() {
    from = new CIPAddressCtrlEx(&window);
    to = new CIPAddressCtrlEx(&window);
    elsewhere = new QLineEdit(&window);
    from->setGeometry(0, 0, 200, 24);
    to->setGeometry(0, 30, 200, 24);
    elsewhere->setGeometry(0, 60, 200, 24);
    from->SetText(QStringLiteral("192.168.0.1"));
    to->SetText(QStringLiteral("192.168.0.255"));
    CIPAddressCtrlEx::LinkRangeControls(from, to);
  }

  bool Show() {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
  }

  // Types into a field as the user does: focus it, replace its text, leave it.
  void Type(CEditIPSub* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    elsewhere->setFocus();
  }
};
}  // namespace

class CIPAddressCtrlExTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // How the user comes in ("tab": from the field before, which selects the first octet;
  // "click N": a click into octet N, caret where it lands), what the control showed, what
  // is typed: the control shows exactly the typed address.
  void typedAddressIsTaken_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tab, mask") << "tab"
                               << "192.168.0.201"
                               << "255.255.255.0"
                               << "255.255.255.0";
    QTest::newRow("tab, gateway") << "tab"
                                  << "192.168.0.201"
                                  << "192.168.0.1"
                                  << "192.168.0.1";
    QTest::newRow("tab, short octets") << "tab"
                                       << "0.0.0.0"
                                       << "1.2.3.4"
                                       << "1.2.3.4";
    QTest::newRow("click into a 0") << "click 0"
                                    << "0.0.0.0"
                                    << "255.255.255.0"
                                    << "255.255.255.0";
    QTest::newRow("click into a full octet") << "click 0"
                                             << "192.168.0.1"
                                             << "10.20.30.40"
                                             << "10.20.30.40";
    QTest::newRow("click into the second") << "click 1"
                                           << "192.168.0.1"
                                           << "10.20.30.40"
                                           << "10.20.30.40";
    QTest::newRow("click into the third") << "click 2"
                                          << "0.0.0.0"
                                          << "172.16.254.3"
                                          << "172.16.254.3";
    QTest::newRow("click into the last") << "click 3"
                                         << "0.0.0.0"
                                         << "192.168.100.200"
                                         << "192.168.100.200";
  }

  void typedAddressIsTaken() {
    QFETCH(QString, start);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* control = new CIPAddressCtrlEx(&window);
    auto* after = new QLineEdit(&window);
    before->setGeometry(0, 0, 200, 24);
    control->setGeometry(0, 30, 200, 24);
    after->setGeometry(0, 60, 200, 24);
    control->SetText(shown);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    CEditIPSub* first = control->Field(0);
    if (start == QLatin1String("tab")) {
      before->setFocus();
      QTest::keyClick(before, Qt::Key_Tab);
      QTRY_COMPARE(QApplication::focusWidget(), first);
    } else {
      CEditIPSub* field = control->Field(start.section(QLatin1Char(' '), 1).toInt());
      QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 2, field->height() / 2));
      QTRY_COMPARE(QApplication::focusWidget(), field);
    }
    for (QChar c : typed) QTest::keyClicks(QApplication::focusWidget(), QString(c));
    QCOMPARE(control->Text(), expected);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // and leaving it keeps it
    QCOMPARE(control->Text(), expected);
  }

  void pastedAddressFillsAllFour() {
    QWidget window;
    auto* control = new CIPAddressCtrlEx(&window);
    control->setGeometry(0, 0, 200, 24);
    control->SetText(QStringLiteral("192.168.0.1"));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QGuiApplication::clipboard()->setText(QStringLiteral(" 10.0.12.34\n"));
    QTest::mouseClick(control->Field(2), Qt::LeftButton);
    QTest::keyClick(control->Field(2), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(control->Text(), QStringLiteral("10.0.12.34"));
    // One octet's digits go into the octet; anything else changes nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("77"));
    control->Field(1)->setFocus();
    control->Field(1)->selectAll();
    QTest::keyClick(control->Field(1), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(control->Text(), QStringLiteral("10.77.12.34"));
    QGuiApplication::clipboard()->setText(QStringLiteral("not an address"));
    QTest::keyClick(control->Field(1), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(control->Text(), QStringLiteral("10.77.12.34"));
  }

  void initialTextsStayAsGiven() {
    LinkedPair pair;
    QCOMPARE(pair.from->Text(), QStringLiteral("192.168.0.1"));
    QCOMPARE(pair.to->Text(), QStringLiteral("192.168.0.255"));
  }

  void typingInFromDrivesTo_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected_to");
    QTest::newRow("first field mirrors") << 0 << "10"
                                         << "10.168.0.99";
    QTest::newRow("second field mirrors") << 1 << "7"
                                          << "192.7.0.99";
    QTest::newRow("third field mirrors") << 2 << "40"
                                         << "192.168.40.99";
    QTest::newRow("fourth field fixes 255") << 3 << "7"
                                            << "192.168.0.255";
  }

  void typingInFromDrivesTo() {
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, expected_to);
    LinkedPair pair;
    QVERIFY(pair.Show());
    pair.to->Field(3)->setText(QStringLiteral("99"));  // whatever To's last field holds
    pair.Type(pair.from->Field(field), typed);
    QCOMPARE(pair.to->Text(), expected_to);
  }

  void leavingToThirdFieldKeepsTheSpan_data() {
    QTest::addColumn<QString>("from_third");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("above the span") << "0"
                                    << "25"
                                    << "10";
    QTest::newRow("inside the span") << "0"
                                     << "5"
                                     << "5";
    QTest::newRow("below From") << "20"
                                << "3"
                                << "20";
    QTest::newRow("top of the octet") << "250"
                                      << "255"
                                      << "255";
    QTest::newRow("above 255, left for the user") << "250"
                                                  << "300"
                                                  << "300";
    QTest::newRow("emptied") << "20"
                             << ""
                             << "20";
  }

  void leavingToThirdFieldKeepsTheSpan() {
    QFETCH(QString, from_third);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    LinkedPair pair;
    QVERIFY(pair.Show());
    pair.from->Field(2)->setText(from_third);
    pair.Type(pair.to->Field(2), typed);
    QCOMPARE(pair.to->Field(2)->text(), expected);
    QCOMPARE(pair.to->IsValid(), expected.toInt() <= 255);
    QCOMPARE(pair.from->Field(2)->text(), from_third);  // To never changes From
  }

  // An octet above 255 stays as typed, marked at the field with the reason, and the control
  // has no address to give until it is corrected.
  void anOctetAbove255IsRefusedAtTheField_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::newRow("first") << 0 << "300";
    QTest::newRow("third") << 2 << "256";
    QTest::newRow("last") << 3 << "999";
  }

  void anOctetAbove255IsRefusedAtTheField() {
    QFETCH(int, field);
    QFETCH(QString, typed);
    LinkedPair pair;
    QVERIFY(pair.Show());
    CIPAddressCtrlEx* control = pair.to;  // the last field of From only writes "255" into To
    CEditIPSub* octet = control->Field(field);
    const QColor normal_text = octet->palette().color(QPalette::Text);
    pair.Type(octet, typed);
    QCOMPARE(QApplication::focusWidget(), pair.elsewhere);  // the field was left
    QCOMPARE(octet->text(), typed);                         // not clamped
    QVERIFY(!octet->IsValid());
    QVERIFY(!control->IsValid());
    const QString reason = typed + QStringLiteral(" is not between 0 and 255");
    QCOMPARE(octet->toolTip(), reason);
    QCOMPARE(control->Problem(), reason);
    QVERIFY(octet->palette().color(QPalette::Text) != normal_text);
    QCOMPARE(control->Text(), QString());  // no valid address
    for (int other = 0; other < 4; ++other)
      if (other != field) QVERIFY(control->Field(other)->IsValid());

    // Corrected by typing: the mark goes, the address is back.
    octet->setFocus();
    QTest::keyClick(octet, Qt::Key_Backspace);
    QCOMPARE(octet->text(), typed.left(2));
    QVERIFY(octet->IsValid());
    QCOMPARE(octet->toolTip(), QString());
    QCOMPARE(octet->palette().color(QPalette::Text), normal_text);
    QVERIFY(control->IsValid());
    QCOMPARE(control->Text().section(QLatin1Char('.'), field, field), typed.left(2));
  }

  void editingToByHandIsKept() {
    LinkedPair pair;
    QVERIFY(pair.Show());
    pair.Type(pair.to->Field(0), QStringLiteral("172"));
    pair.Type(pair.to->Field(1), QStringLiteral("16"));
    QCOMPARE(pair.to->Text(), QStringLiteral("172.16.0.255"));
    QCOMPARE(pair.from->Text(), QStringLiteral("192.168.0.1"));
  }

  void deviceTextsAreCutToOctets() {
    CIPAddressCtrlEx plain;
    plain.SetText(QStringLiteral("10.x.300000.4.9"));  // device texts may be anything
    QCOMPARE(plain.Field(2)->text(), QStringLiteral("300"));
    QCOMPARE(plain.Text(), QString());  // 300 is no octet: no address
    QCOMPARE(plain.Problem(), QStringLiteral("300 is not between 0 and 255"));
    plain.SetText(QStringLiteral("10.x.30.4.9"));
    QCOMPARE(plain.Text(), QStringLiteral("10.0.30.4"));
    QCOMPARE(CEditIPSub::LeadingValue(QStringLiteral("12ab")), 12);
    QCOMPARE(CEditIPSub::LeadingValue(QString()), 0);
  }

  void dotMovesToTheNextField() {
    LinkedPair pair;
    QVERIFY(pair.Show());
    pair.to->Field(0)->setFocus();
    pair.to->Field(0)->selectAll();
    QTest::keyClicks(pair.to->Field(0), QStringLiteral("10"));
    QTest::keyClick(pair.to->Field(0), Qt::Key_Period);
    QTRY_COMPARE(QApplication::focusWidget(), pair.to->Field(1));
    QTest::keyClicks(pair.to->Field(1), QStringLiteral("255"));  // three digits: on to the next
    QTRY_COMPARE(QApplication::focusWidget(), pair.to->Field(2));
    QCOMPARE(pair.to->Text(), QStringLiteral("10.255.0.255"));
  }
};

QTEST_MAIN(CIPAddressCtrlExTest)
#include "CIPAddressCtrlEx_test.moc"
