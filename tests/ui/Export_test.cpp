// The two exports of the camera list, from the list as it shows (current sort order), with
// the file dialog, the boxes and the desktop replaced by the test's seams: the text file's
// exact bytes, and the workbook read back from its XML.

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "model/CameraRecord.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CMainFrame.h"
#include "ui/DesktopServices.h"
#include "ui/ExcelExport.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/TextExportCommand.h"

using orv::CameraRecordPtr;
using orv::CCameraListCtrl;
using orv::MessageBox;

namespace {

CameraRecordPtr Camera(const char* ip, const char* name, const char* model, uint16_t port, int serial) {
  CameraRecordPtr record = orv::CreateCameraRecord();
  orv::CopyText(record->ip_address, ip);
  orv::CopyText(record->name, name);
  orv::CopyText(record->model, model);
  orv::CopyText(record->ip_mode, "STATIC");
  record->http_port = port;
  const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, static_cast<uint8_t>(serial)};
  std::copy(std::begin(mac), std::end(mac), record->mac);
  orv::CopyText(record->mac_text, orv::FormatMac(mac));
  orv::CopyText(record->serial_number, "SN" + std::to_string(serial));
  orv::CopyText(record->firmware_version, "1.10");
  orv::CopyText(record->firmware_date, "2014-01-02");
  return record;
}

QByteArray Unzip(const QString& workbook, const QString& member) {
  QProcess unzip;
  // busybox is among the project's packages; a separate unzip may not be.
  unzip.start(QStringLiteral("busybox"), {QStringLiteral("unzip"), QStringLiteral("-p"), workbook, member});
  if (!unzip.waitForFinished(10000)) return {};
  return unzip.readAllStandardOutput();
}

}  // namespace

class ExportTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir temp_;
  std::vector<CameraRecordPtr> cameras_;
  std::unique_ptr<CCameraListCtrl> list_;
  QList<QUrl> opened_;

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(temp_.isValid());
    MessageBox::Intercept(true);
    orv::FileDialog::Intercept(true);
    orv::DesktopServices::SetOpener([this](const QUrl& url) {
      opened_ << url;
      return true;
    });
  }

  void init() {
    MessageBox::ClearShown();
    orv::FileDialog::ClearFilters();
    opened_.clear();
    cameras_.clear();
    list_ = std::make_unique<CCameraListCtrl>();
    cameras_.push_back(Camera("10.0.0.2", "\uC815\uBB38", "B-200", 80, 2));  // Hangul
    cameras_.push_back(Camera("10.0.0.10", "Caf\u00E9", "A-100", 0, 10));    // e with acute accent, no port
    cameras_.push_back(Camera("10.0.0.1", "cam", "C-300", 8080, 1));
    for (auto& camera : cameras_) list_->InsertCamera(camera.get());
    list_->Sort(2, true);  // by Model: Café, 정문, cam
  }

  // The save dialog offers "cameras-<today>.txt|.xlsx": first in the documents folder, then
  // in the folder of the last file saved.
  void saveDialogSuggestsADatedNameInTheLastFolder() {
    QSettings(orv::CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).remove(QStringLiteral("Export"));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString first_folder = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    orv::FileDialog::QueueFileName(temp_.filePath(QStringLiteral("first.txt")));
    orv::ExportText(list_.get(), nullptr);
    QCOMPARE(orv::FileDialog::Suggestions().value(0),
             QDir(first_folder).filePath(QStringLiteral("cameras-%1.txt").arg(today)));
    orv::FileDialog::QueueFileName(QString());  // Cancel
    orv::ExportExcel(list_.get());
    QCOMPARE(orv::FileDialog::Suggestions().value(1),
             QDir(temp_.path()).filePath(QStringLiteral("cameras-%1.xlsx").arg(today)));
  }

  void textFileBytes() {
    const QString path = temp_.filePath(QStringLiteral("list.txt"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(4096, 'x'));  // an existing, longer file is replaced, not appended to
    old.close();
    orv::FileDialog::QueueFileName(path);
    // What a check found goes out with the rest, after the ten columns.
    list_->SetCheckText(list_->RecordAt(0), QStringLiteral("back after 3 s"));
    // And the camera's clock, last.
    list_->RecordAt(1)->clock_known = true;
    list_->RecordAt(1)->clock_offset_s = 192;
    list_->UpdateCamera(list_->RecordAt(1));
    orv::ExportText(list_.get(), nullptr);
    QCOMPARE(orv::FileDialog::Filters(), QStringList{QStringLiteral("TXT Files (*.txt)")});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray expected =
        "IP\tName\tModel\tIP Mode\tHttp Port\tMAC Address\tSerial No\tFirmware Ver\tFirmware UpdateTime\tCmd "
        "Result\tFound By\tCheck\tClock\r\n"
        "10.0.0.10\tCaf\xC3\xA9\tA-100\t" +
        list_->CellText(0, 3).toUtf8() + "\t-\t00:1A:2B:3C:4D:0A\tSN10\t1.10\t2014-01-02\t\t" +
        list_->CellText(0, 10).toUtf8() +
        "\tback after 3 s\t\r\n"
        "10.0.0.2\t\xEC\xA0\x95\xEB\xAC\xB8\tB-200\t" +
        list_->CellText(1, 3).toUtf8() + "\t80\t00:1A:2B:3C:4D:02\tSN2\t1.10\t2014-01-02\t\t" +
        list_->CellText(1, 10).toUtf8() +
        "\t\t'+3 min 12 s\r\n"  // a leading + would be a formula: kept as text
        "10.0.0.1\tcam\tC-300\t" +
        list_->CellText(2, 3).toUtf8() + "\t8080\t00:1A:2B:3C:4D:01\tSN1\t1.10\t2014-01-02\t\t" +
        list_->CellText(2, 10).toUtf8() +
        "\t\t\r\n"
        "\r\n";
    QCOMPARE(file.readAll(), expected);
    QCOMPARE(MessageBox::Shown().size(), size_t{1});
    QCOMPARE(MessageBox::Shown()[0].text, QStringLiteral("Saved path : ") + path);
    QCOMPARE(MessageBox::Shown()[0].caption, QStringLiteral("Export text"));
    QCOMPARE(MessageBox::Shown()[0].buttons, int(MessageBox::kOk));
    QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(path)});
  }

  void textExportThatDoesNothing_data() {
    QTest::addColumn<bool>("empty_list");
    QTest::addColumn<QString>("name");  // empty: the dialog is cancelled
    QTest::newRow("cancelled") << false << "";
    QTest::newRow("empty list") << true << "list2.txt";
  }

  void textExportThatDoesNothing() {
    QFETCH(bool, empty_list);
    QFETCH(QString, name);
    if (empty_list) list_->DeleteAllRows();
    const QString path = name.isEmpty() ? QString() : temp_.filePath(name);
    orv::FileDialog::QueueFileName(path);
    orv::ExportText(list_.get(), nullptr);
    QCOMPARE(orv::FileDialog::Filters().size(), empty_list ? 0 : 1);
    QVERIFY(MessageBox::Shown().empty());
    QVERIFY(opened_.isEmpty());
    if (!path.isEmpty()) QVERIFY(!QFile::exists(path));
    orv::FileDialog::Intercept(false);  // drop what was not taken
    orv::FileDialog::Intercept(true);
  }

  void textExportThatFailsSaysWhyAndLeavesNoFile_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder missing") << "missing"
                                    << "No such file or directory";
    QTest::newRow("full disk") << "full"
                               << "No space left on device";
    // A FIFO would hang open() until somebody read it; it is refused and left as it was.
    QTest::newRow("fifo") << "fifo"
                          << "not a regular file";
  }

  void textExportThatFailsSaysWhyAndLeavesNoFile() {
    QFETCH(QString, where);
    QFETCH(QString, reason);
    QString path = temp_.filePath(QStringLiteral("no-such-folder/list.txt"));
    if (where == QLatin1String("full")) {
      // A tiny file system of its own, in a mount namespace of the test's own.
      if (::geteuid() != 0) QSKIP("needs root for a private mount namespace");
      if (::unshare(CLONE_NEWNS) != 0) QSKIP("no private mount namespace here");
      QVERIFY(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);
      const QString disk = temp_.filePath(QStringLiteral("tiny"));
      QVERIFY(QDir().mkpath(disk));
      QVERIFY(::mount("tmpfs", disk.toLocal8Bit().constData(), "tmpfs", 0, "size=4k") == 0);
      path = disk + QStringLiteral("/list.txt");
      // A list longer than the disk.
      for (int i = 0; i < 200; ++i) {
        const std::string ip = "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        cameras_.push_back(Camera(ip.c_str(), "a camera with a long name", "MODEL-1234567890", 80, i));
        list_->InsertCamera(cameras_.back().get());
      }
    }
    if (where == QLatin1String("fifo")) {
      path = temp_.filePath(QStringLiteral("a-fifo"));
      QVERIFY(::mkfifo(path.toLocal8Bit().constData(), 0600) == 0);
    }
    orv::FileDialog::QueueFileName(path);
    orv::ExportText(list_.get(), nullptr);
    QCOMPARE(MessageBox::Shown().size(), size_t{1});
    QCOMPARE(MessageBox::Shown()[0].caption, QStringLiteral("Export text"));
    QCOMPARE(MessageBox::Shown()[0].icon, int(MessageBox::kError));
    QVERIFY2(MessageBox::Shown()[0].text.contains(path) && MessageBox::Shown()[0].text.endsWith(reason),
             qPrintable(MessageBox::Shown()[0].text));
    if (where == QLatin1String("fifo")) {
      QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());  // not removed, not replaced
      QVERIFY(::unlink(path.toLocal8Bit().constData()) == 0);
    } else {
      QVERIFY(!QFile::exists(path));  // no partial list left
    }
    QVERIFY(opened_.isEmpty());
    if (where == QLatin1String("full")) ::umount2(QFileInfo(path).path().toLocal8Bit().constData(), MNT_DETACH);
  }

  void workbookWithoutSpreadsheetApplication_data() {
    QTest::addColumn<QString>("name");  // empty: the save dialog is cancelled
    QTest::newRow("saved") << "kept.xlsx";
    QTest::newRow("cancelled") << "";
  }

  void workbookWithoutSpreadsheetApplication() {
    QFETCH(QString, name);
    QTemporaryDir tmp;
    QTemporaryDir saved;
    ::setenv("TMPDIR", tmp.path().toLocal8Bit().constData(), 1);
    QStringList asked;
    orv::DesktopServices::SetAppQuery([&](const QString& mime) {
      asked << mime;
      return QString();
    });
    const QString path = name.isEmpty() ? QString() : saved.filePath(name);
    orv::FileDialog::QueueFileName(path);
    const mode_t umask_before = ::umask(027);
    orv::ExportExcel(list_.get());
    ::umask(umask_before);
    QCOMPARE(asked, QStringList{QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")});
    QVERIFY(MessageBox::Shown().size() >= 1);
    QCOMPARE(MessageBox::Shown()[0].text, QStringLiteral("Excel is not installed."));
    QCOMPARE(MessageBox::Shown()[0].caption, QStringLiteral("Export excel"));
    QVERIFY(!MessageBox::Shown()[0].owned);
    // Then the workbook is offered for saving.
    QCOMPARE(orv::FileDialog::Filters(), QStringList{QStringLiteral("Excel Workbook (*.xlsx)")});
    if (name.isEmpty()) {
      QCOMPARE(MessageBox::Shown().size(), size_t{1});
      QVERIFY(QDir(saved.path()).isEmpty());
    } else {
      QCOMPARE(MessageBox::Shown().size(), size_t{2});
      QCOMPARE(MessageBox::Shown()[1].text, QStringLiteral("Saved path : ") + path);
      QVERIFY(Unzip(path, QStringLiteral("xl/worksheets/sheet1.xml")).contains("<dimension ref=\"A1:M4\"/>"));
      // Made as any file the user saves: 0666 less the umask, not the temporary file's 0600.
      struct stat st {};
      QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
      QCOMPARE(st.st_mode & 0777, mode_t{0640});
    }
    QVERIFY(opened_.isEmpty());
    QVERIFY(QDir(tmp.path()).isEmpty());  // nothing left in the temporary folder
    orv::DesktopServices::SetAppQuery(nullptr);
  }

  void workbookContent() {
    QTemporaryDir tmp;
    ::setenv("TMPDIR", tmp.path().toLocal8Bit().constData(), 1);
    orv::DesktopServices::SetAppQuery([](const QString&) { return QStringLiteral("calc.desktop"); });
    cameras_.push_back(Camera("10.0.0.3", "lobby", "D-400", 80, 3));
    list_->InsertCamera(cameras_.back().get());  // four cameras
    orv::ExportExcel(list_.get());
    orv::ExportExcel(list_.get());
    orv::DesktopServices::SetAppQuery(nullptr);
    QVERIFY(MessageBox::Shown().empty());
    // Each export is a workbook of its own in the temporary folder, opened by the desktop.
    QCOMPARE(opened_.size(), 2);
    QVERIFY(opened_[0] != opened_[1]);
    for (const QUrl& url : opened_) {
      const QString path = url.toLocalFile();
      QVERIFY2(path.startsWith(tmp.path() + QLatin1Char('/')) && path.endsWith(QStringLiteral(".xlsx")),
               qPrintable(path));
      const QByteArray sheet = Unzip(path, QStringLiteral("xl/worksheets/sheet1.xml"));
      const QByteArray strings = Unzip(path, QStringLiteral("xl/sharedStrings.xml"));
      const QByteArray styles = Unzip(path, QStringLiteral("xl/styles.xml"));
      QVERIFY(sheet.contains("<dimension ref=\"A1:M5\"/>"));
      QVERIFY(styles.contains("formatCode=\"@\""));
      QVERIFY(!sheet.contains("t=\"n\""));
      // Strings in the list's order: headers, then Café, 정문, cam, lobby.
      const QList<QByteArray> in_order = {"<t>IP</t>",          "<t>Cmd Result</t>",
                                          "<t>Caf\xC3\xA9</t>", "<t>\xEC\xA0\x95\xEB\xAC\xB8</t>",
                                          "<t>cam</t>",         "<t>lobby</t>"};
      qsizetype at = 0;
      for (const QByteArray& text : in_order) {
        const qsizetype found = strings.indexOf(text, at);
        QVERIFY2(found >= 0, text.constData());
        at = found;
      }
      QVERIFY(strings.contains("<t>1.10</t>") && strings.contains("<t>2014-01-02</t>"));
    }
  }
};

QTEST_MAIN(ExportTest)
#include "Export_test.moc"
