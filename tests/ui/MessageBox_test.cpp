// The program's message boxes as a window manager shows them: wide enough for their whole
// title, whatever the length of their text.

#include "ui/MessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using orv::MessageBox;

class MessageBoxTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void boxIsWideEnoughForItsTitle_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("reboot") << "Reboot"
                            << "Done.";
    QTest::newRow("export") << "Export excel"
                            << "Saved.";
    QTest::newRow("http command") << "HTTP command"
                                  << "OK";
    QTest::newRow("long title") << "Firmware update of the selected cameras"
                                << "Completed";
  }

  void boxIsWideEnoughForItsTitle() {
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    int width = -1;
    QString shown_title;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      poll.stop();
      width = box->width();
      shown_title = box->windowTitle();
      QTest::keyClick(box, Qt::Key_Escape);
    });
    poll.start(10);
    MessageBox::Show(&owner, text, caption);
    QCOMPARE(shown_title, caption);
    // The title as a title bar draws it (often bold), beside three buttons of the frame.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int needed = QFontMetrics(bold).horizontalAdvance(caption) + 3 * 24;
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
  }
};

QTEST_MAIN(MessageBoxTest)
#include "MessageBox_test.moc"
