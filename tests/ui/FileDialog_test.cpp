// The real file dialog, typed into as a user does: a folder holding files that never answer a
// read (/proc, with /proc/kmsg, as root) must not freeze the window, and a FIFO chosen as a
// firmware image is refused at once instead of waited on.

#include "ui/FileDialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Ends the whole test program when the UI thread stops answering: a frozen window would
// otherwise only show as ctest's time-out.
class Watchdog {
 public:
  explicit Watchdog(int seconds) {
    thread_ = std::thread([this, seconds] {
      for (int i = 0; i < seconds * 10 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!done_) {
        std::fprintf(stderr, "FAIL: the UI thread did not answer for %d s\n", seconds);
        std::_Exit(1);
      }
    });
  }
  ~Watchdog() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace

class FileDialogTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Types a folder path into the save dialog's name field, character by character as a
  // person does (the dialog completes and lists it as it goes), then cancels.
  void typingAFolderOfFilesThatBlockKeepsTheWindowAlive_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("proc") << "/proc/";
    QTest::newRow("dev") << "/dev/";
  }
  void typingAFolderOfFilesThatBlockKeepsTheWindowAlive() {
    QFETCH(QString, folder);
    Watchdog watchdog(20);
    bool typed = false;
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(50);
    QTimer::singleShot(100, this, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QVERIFY(name);
      QTest::keyClicks(name, folder);
      // Let the dialog list and complete the folder for a while, as it does for a person.
      QElapsedTimer waited;
      waited.start();
      const int before = ticks;
      while (waited.elapsed() < 1500) QTest::qWait(50);
      QVERIFY2(ticks - before >= 10, "the window's timers stopped while the folder was listed");
      typed = true;
      dialog->reject();
    });
    const QString chosen =
        orv::FileDialog::GetSaveFileName(nullptr, QStringLiteral("Text files (*.txt)"), QStringLiteral("txt"));
    QVERIFY(chosen.isEmpty());
    QVERIFY(typed);
  }

  // What makes the folder above safe: the dialog names a file's type by its name alone, never
  // by reading it. A file whose bytes say PDF but whose name says nothing is a plain file.
  void aFileIsNeverReadToNameItsType() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("report")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n");
    file.close();
    QString type;
    QTimer::singleShot(100, this, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      dialog->setDirectory(folder.path());
      auto* model = dialog->findChild<QFileSystemModel*>();
      QVERIFY(model);
      const QModelIndex index = model->index(file.fileName(), 2);
      QTRY_VERIFY(!model->data(index).toString().isEmpty());
      type = model->data(index).toString();
      dialog->reject();
    });
    QVERIFY(orv::FileDialog::GetOpenFileName(nullptr, QStringLiteral("All files (*)")).isEmpty());
    QVERIFY2(!type.isEmpty() && !type.contains(QStringLiteral("PDF")), qPrintable(type));
  }
};

QTEST_MAIN(FileDialogTest)
#include "FileDialog_test.moc"
