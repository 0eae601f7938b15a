// The linked From/To address controls: mirroring while typing, the fixed "255", and the
// span rule applied when the user leaves To's third field.

#include "ui/CIPAddressCtrlEx.h"

#include <QTest>

#include "ui/CEditIPSub.h"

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
    QTest::newRow("above 255") << "250"
                               << "300"
                               << "255";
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
    QCOMPARE(pair.from->Field(2)->text(), from_third);  // To never changes From
  }

  void editingToByHandIsKept() {
    LinkedPair pair;
    QVERIFY(pair.Show());
    pair.Type(pair.to->Field(0), QStringLiteral("172"));
    pair.Type(pair.to->Field(1), QStringLiteral("16"));
    QCOMPARE(pair.to->Text(), QStringLiteral("172.16.0.255"));
    QCOMPARE(pair.from->Text(), QStringLiteral("192.168.0.1"));
  }

  void unlinkedFieldsOnlyClamp() {
    CIPAddressCtrlEx plain;
    plain.SetText(QStringLiteral("10.x.300000.4.9"));  // device texts may be anything
    QCOMPARE(plain.Text(), QStringLiteral("10.0.300.4"));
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
