// The windows' language: the application started in a process of its own under an English
// and a Korean desktop locale (LANG and LC_ALL, or LC_MESSAGES alone), and with the
// language setting overriding the desktop's. Captions follow the language; addresses,
// the exports' texts and the C library's numbers stay the same in every one.

#include <locale.h>

#include <QCoreApplication>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "ShellTestRecords.h"
#include "app/AppTranslations.h"
#include "app/COrvandelApp.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CConfigDlgBar.h"
#include "ui/CIPAddressCtrlEx.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/CToolbarCustomizeDlg.h"
#include "ui/CameraListModel.h"
#include "ui/CameraTexts.h"
#include "ui/ListTexts.h"
#include "ui/ResourceIds.h"

namespace ids = orv::ids;

namespace {

// Set in the child process: the file it writes its report to.
constexpr char kReportVariable[] = "ORVANDEL_LANGUAGE_REPORT";

// The application with the host firewall left alone.
class TestApp : public orv::COrvandelApp {
 public:
  using COrvandelApp::COrvandelApp;
  void AddFirewallException() override {}
};

// An address control's text as drawn: its fields and the labels between them, in order.
QString ShownAddress(const orv::CIPAddressCtrlEx& control) {
  QString text;
  for (QObject* child : control.children()) {
    if (auto* field = qobject_cast<QLineEdit*>(child)) text += field->text();
    if (auto* label = qobject_cast<QLabel*>(child)) text += label->text();
  }
  return text;
}

using Report = QHash<QString, QString>;

}  // namespace

class LanguageTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir locales_;
  bool have_locales_ = false;

  // Runs this program's ChildReport in a new process with `environment` and the language
  // setting `language`, and reads what it saw.
  Report RunChild(const QStringList& environment, const QString& language) {
    QSettings settings(orv::CMainFrame::LayoutSettingsPath(), QSettings::IniFormat);
    settings.clear();
    if (!language.isEmpty()) settings.setValue(QLatin1String(orv::kLanguageSetting), language);
    settings.sync();

    const QString report_path = locales_.filePath(QStringLiteral("report.txt"));
    QFile::remove(report_path);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANG"})
      env.remove(QString::fromLatin1(name));
    for (const QString& assignment : environment)
      env.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
    if (have_locales_) env.insert(QStringLiteral("LOCPATH"), locales_.path());
    env.insert(QString::fromLatin1(kReportVariable), report_path);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // This very program (no application object here to ask for its path).
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), {QStringLiteral("ChildReport")});
    Report report;
    if (!child.waitForFinished(60000) || child.exitCode() != 0) {
      qWarning() << "child:" << child.readAllStandardOutput();
      return report;
    }
    QFile file(report_path);
    if (!file.open(QIODevice::ReadOnly)) return report;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      report.insert(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1));
    return report;
  }

 private Q_SLOTS:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsSet(kReportVariable)) return;
    QVERIFY(locales_.isValid());
    // The C library's locales of both languages, so that the child really runs in them
    // (a machine may have generated neither). Their sources come with the test packages.
    have_locales_ = true;
    for (const char* name : {"ko_KR", "en_US"}) {
      const int code =
          QProcess::execute(QStringLiteral("localedef"),
                            {QStringLiteral("-i"), QString::fromLatin1(name), QStringLiteral("-f"),
                             QStringLiteral("UTF-8"), locales_.filePath(QString::fromLatin1(name) + ".UTF-8")});
      have_locales_ = have_locales_ && code == 0;
    }
    QVERIFY2(have_locales_, "localedef could not build ko_KR.UTF-8 and en_US.UTF-8 (the locales package)");
  }

  void Captions_data() {
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("language");  // the setting; empty: the desktop's
    QTest::addColumn<bool>("korean");
    QTest::newRow("en_US") << QStringList{"LANG=en_US.UTF-8", "LC_ALL=en_US.UTF-8"} << QString() << false;
    QTest::newRow("ko_KR") << QStringList{"LANG=ko_KR.UTF-8", "LC_ALL=ko_KR.UTF-8"} << QString() << true;
    QTest::newRow("ko_KR messages only") << QStringList{"LANG=en_US.UTF-8", "LC_MESSAGES=ko_KR.UTF-8"} << QString()
                                         << true;
    QTest::newRow("ko_KR, set to en") << QStringList{"LANG=ko_KR.UTF-8", "LC_ALL=ko_KR.UTF-8"} << "en" << false;
    QTest::newRow("en_US, set to ko") << QStringList{"LANG=en_US.UTF-8", "LC_ALL=en_US.UTF-8"} << "ko" << true;
  }
  void Captions() {
    QFETCH(QStringList, environment);
    QFETCH(QString, language);
    QFETCH(bool, korean);
    const Report report = RunChild(environment, language);
    QVERIFY2(!report.isEmpty(), "the child reported nothing");
    const auto expect = [korean](const char* english, const char* hangul) {
      return QString::fromUtf8(korean ? hangul : english);
    };
    QCOMPARE(report.value("customize"), expect("Customize...", "사용자 지정..."));
    QCOMPARE(report.value("customizeTitle"), expect("Customize", "사용자 지정"));
    QCOMPARE(report.value("rebootCommand"), expect("Reboot", "재부팅"));
    QCOMPARE(report.value("dock"), expect("Configuration", "구성"));
    QCOMPARE(report.value("header"), expect("Name", "이름"));
    QCOMPARE(report.value("result"), expect("Success, did not come back", "성공, 돌아오지 않음"));
    QCOMPARE(report.value("firmware"), expect("Not Available", "사용할 수 없음"));
    QCOMPARE(report.value("checkSummary"), expect("3 verified, 1 did not come back", "3 확인됨, 1 돌아오지 않음"));
    // The same in every language: addresses as typed, and what the exports write.
    QCOMPARE(report.value("ipField"), QStringLiteral("192.168.0.11"));
    QCOMPARE(report.value("ipText"), QStringLiteral("192.168.0.11"));
    QCOMPARE(report.value("ipCell"), QStringLiteral("192.168.0.11"));
    QCOMPARE(report.value("exportHeader"), QStringLiteral("Name"));
    QCOMPARE(report.value("exportResult"), QStringLiteral("Success, did not come back"));
    // The C library keeps C numbers whatever the desktop's locale; its texts follow the desktop.
    QCOMPARE(report.value("numeric"), QStringLiteral("C"));
    if (have_locales_ && environment.first().startsWith(QLatin1String("LANG=ko")))
      QCOMPARE(report.value("messages"), QStringLiteral("ko_KR.UTF-8"));
    // Qt's own buttons in Korean too, when the system has Qt's translation.
    if (korean && QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ko.qm"))
      QCOMPARE(report.value("qtCancel"), QString::fromUtf8("취소"));
  }

  // The child's part (started by Captions): the application as a user starts it.
  void ChildReport() {
    const QString report_path = qEnvironmentVariable(kReportVariable);
    if (report_path.isEmpty()) QSKIP("runs only as the child of Captions");
    int argc = 1;
    char name[] = "orvandel";
    char* argv[] = {name, nullptr};
    TestApp app(argc, argv);
    QVERIFY(app.InitInstance());
    orv::CMainFrame* frame = app.MainFrame();
    QVERIFY(frame);

    orv::CameraRecordPtr record = shelltest::MakeRecord("192.168.0.11", 1);
    record->firmware_version = "Not Available";
    orv::CCameraListCtrl* list = frame->View()->List();
    QVERIFY(list->InsertCamera(record.get()));
    list->SetResultText(record.get(), QStringLiteral("Success, did not come back"));
    frame->ConfigPane()->ShowCamera(record.get());
    const auto* ip = frame->ConfigPane()->findChild<orv::CIPAddressCtrlEx*>(ids::ControlName(ids::IDC_IP_ADDRESS));
    QVERIFY(ip);
    const QAbstractItemModel* model = list->model();
    std::vector<std::string> export_headers;
    std::vector<std::vector<std::string>> export_rows;
    QVERIFY(orv::ReadListTexts(*list, &export_headers, &export_rows));

    Report report;
    report["customize"] = frame->CommandAction(ids::ID_TOOLBAR_CUSTOMIZE)->text();
    report["customizeTitle"] = orv::CToolbarCustomizeDlg(frame).windowTitle();
    report["rebootCommand"] = frame->CommandAction(ids::ID_REBOOT)->text();
    report["dock"] = frame->ConfigDock()->windowTitle();
    report["header"] = model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString();
    report["result"] = model->index(0, orv::CameraListModel::kResultColumn).data().toString();
    report["firmware"] = model->index(0, 7).data().toString();
    report["ipField"] = ShownAddress(*ip);
    report["ipText"] = ip->Text();
    report["ipCell"] = model->index(0, 0).data().toString();
    report["exportHeader"] = QString::fromStdString(export_headers.at(1));
    report["exportResult"] = QString::fromStdString(export_rows.at(0).at(orv::CameraListModel::kResultColumn));
    report["numeric"] = QString::fromLatin1(setlocale(LC_NUMERIC, nullptr));
    report["messages"] = QString::fromLatin1(setlocale(LC_MESSAGES, nullptr));
    report["checkSummary"] = orv::CameraTextList(QStringLiteral("3 verified, 1 did not come back"));
    report["qtCancel"] = QCoreApplication::translate("QPlatformTheme", "Cancel");

    QFile file(report_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (auto it = report.cbegin(); it != report.cend(); ++it)
      file.write((it.key() + '\t' + it.value() + '\n').toUtf8());
    file.close();
    list->DeleteAllRows();
    app.ExitInstance();
  }
};

QTEST_APPLESS_MAIN(LanguageTest)
#include "Language_test.moc"
