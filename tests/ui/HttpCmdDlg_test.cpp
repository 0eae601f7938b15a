// The HTTP command dialog end to end against simulated cameras: opening from the list's
// selection, Send and its refusals, the logs of every camera shown after the summary, the
// closing rule while jobs run, and a second Send after the first has completed.

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <set>

#include "LabCameras.h"
#include "NetLab.h"
#include "model/DeviceCredentials.h"
#include "ui/CBCGPEditEx.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CHttpCmdDlg.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"

using orv::CCameraListCtrl;
using orv::CHttpCmdDlg;
using orv::CMainFrame;
using orv::MessageBox;
namespace ids = orv::ids;
namespace lab = orv::lab;

namespace {

constexpr int kNet = 42;
const char kSeparator[] = "===============================\r\n\r\n";

int Count(const QString& text, const QString& part) { return int(text.count(part)); }

}  // namespace

class HttpCmdDlgTest : public QObject {
  Q_OBJECT

 private:
  lab::NetLab lab_;
  lab::NetLab::Network* net_ = nullptr;
  std::vector<lab::LabCamera> cameras_;

  std::unique_ptr<CMainFrame> FoundFrame() {
    auto frame = std::make_unique<CMainFrame>();
    frame->show();
    frame->RunDiscovery(0, 1);
    CCameraListCtrl* list = frame->View()->List();
    if (!QTest::qWaitFor([&] { return list->RowCount() == 3 && !frame->Engine().IsDiscoveryBusy(); }, 10000))
      return nullptr;
    return frame;
  }

  // Runs `script` inside the dialog's modal loop, opened by command 32800.
  void WithDialog(CMainFrame& frame, const std::function<void(CHttpCmdDlg*)>& script) {
    bool ran = false;
    QTimer::singleShot(0, &frame, [&] {
      ran = true;
      CHttpCmdDlg* dialog = frame.HttpCommandDialog();
      QVERIFY(dialog);
      QTRY_VERIFY(dialog->isVisible());
      script(dialog);
      QTRY_VERIFY(frame.IsBatchIdle());
      dialog->reject();
    });
    frame.OnCommand(ids::ID_HTTP_COMMAND);
    QVERIFY(ran);
    QVERIFY(frame.HttpCommandDialog() == nullptr);
  }

 private Q_SLOTS:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);  // the frame saves its layout when it closes
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    MessageBox::Intercept(true);
    cameras_ = lab::MakeCameras(kNet, 3, 30);
    for (auto& camera : cameras_) camera.port = 80;
    cameras_[1].extra = "http=slow http_delay=1500";
    cameras_[2].extra = "http=refuse";  // unreachable
    std::string error;
    net_ = lab::StartCameras(lab_, kNet, cameras_, &error);
    QVERIFY2(net_, error.c_str());
  }

  void init() { MessageBox::ClearShown(); }

  void nothingSelectedOpensNothing() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    frame->View()->List()->clearSelection();
    frame->OnCommand(ids::ID_HTTP_COMMAND);  // would block in its modal loop if it opened
    QVERIFY(frame->HttpCommandDialog() == nullptr);
  }

  void oneCameraTitleHasNoTotal() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    CCameraListCtrl* list = frame->View()->List();
    list->selectRow(0);
    WithDialog(*frame, [&](CHttpCmdDlg* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("HTTP Command - ") + QString::fromStdString(cameras_[0].ip));
      QCOMPARE(dialog->PathEdit()->placeholderText(),
               QStringLiteral("/cgi-bin/httpapi/system.cgi?svc=deviceInfo&action=gets"));
      QCOMPARE(dialog->PathEdit()->text(), QString());
      QCOMPARE(dialog->PathEdit()->palette().color(QPalette::Base), QColor(219, 229, 244));
    });
  }

  void refusedTexts_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "Enter Parameter Value";
    QTest::newRow("CR LF") << "/PSIA/System/deviceInfo HTTP/1.1\r\nX-Forged: 1"
                           << "The path contains a control character (such as a line break or a tab). "
                              "Remove it and send again.";
    QTest::newRow("LF") << "/a\nb"
                        << "The path contains a control character (such as a line break or a tab). "
                           "Remove it and send again.";
    QTest::newRow("tab") << "/a\tb"
                         << "The path contains a control character (such as a line break or a tab). "
                            "Remove it and send again.";
  }

  void refusedTexts() {
    QFETCH(QString, path);
    QFETCH(QString, message);
    auto frame = FoundFrame();
    QVERIFY(frame);
    frame->View()->List()->SelectAllRows();
    WithDialog(*frame, [&](CHttpCmdDlg* dialog) {
      dialog->PathEdit()->setText(path);
      dialog->SendButton()->click();
      QCOMPARE(MessageBox::Shown().size(), size_t{1});
      QCOMPARE(MessageBox::Shown()[0].text, message);
      QCOMPARE(MessageBox::Shown()[0].caption, QStringLiteral("Orvandel"));
      QVERIFY(!frame->BatchKind());
      QCOMPARE(frame->View()->OutstandingJobs(), 0);
    });
    QVERIFY(lab::LogLines(net_->log_path, "http ").empty());  // nothing reached a camera
  }

  void threeCamerasOneUnreachableThenASecondSend() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    CCameraListCtrl* list = frame->View()->List();
    list->SelectAllRows();
    const QString first_path = QStringLiteral("cgi-bin/httpapi/system.cgi?svc=deviceInfo&action=gets");
    WithDialog(*frame, [&](CHttpCmdDlg* dialog) {
      QCOMPARE(dialog->windowTitle(),
               QStringLiteral("HTTP Command - %1 (total : 3)").arg(QString::fromStdString(cameras_[0].ip)));
      dialog->PathEdit()->setText(first_path);
      dialog->SendButton()->click();
      QVERIFY(frame->BatchKind() == orv::CommandKind::HttpCommand);
      QCOMPARE(frame->View()->OutstandingJobs(), 3);

      // While the slow camera answers: no closing, no second Send, the sent text untouched.
      dialog->reject();
      QTest::keyClick(dialog, Qt::Key_Escape);
      dialog->close();
      QVERIFY(dialog->isVisible());
      dialog->PathEdit()->setText(QStringLiteral("/PSIA/System/reboot"));
      dialog->SendButton()->click();
      QCOMPARE(MessageBox::Shown().size(), size_t{1});
      QCOMPARE(MessageBox::Shown()[0].text,
               QStringLiteral("The previous command is still running. Wait for its results."));
      QCOMPARE(dialog->path_text, first_path);

      QTRY_VERIFY_WITH_TIMEOUT(MessageBox::Shown().size() == 2, 30000);
      QCOMPARE(MessageBox::Shown()[1].text,
               QStringLiteral("Completed\n\n2 of 3 cameras did what was asked. Not as asked:\n  %1 (%2): Not Available")
                   .arg(QString::fromStdString(cameras_[2].name), QString::fromStdString(cameras_[2].ip)));
      QCOMPARE(MessageBox::Shown()[1].caption, QStringLiteral("HTTP Command"));
      // The answers are all in the dialog once the summary shows, one log per camera.
      const QString output = dialog->output_text;
      QCOMPARE(Count(output, QString::fromUtf8(kSeparator)), 3);
      // In the order of the selection, though the slow camera (the second) answered last.
      qsizetype at[3];
      for (int i = 0; i < 3; ++i)
        at[i] = output.indexOf(QString::fromStdString(cameras_[i].ip) + QStringLiteral(" : "));
      QVERIFY2(at[0] == 0 && at[0] < at[1] && at[1] < at[2], qPrintable(output));
      QVERIFY(output.contains(QString::fromStdString(cameras_[2].ip) +
                              QStringLiteral(" : Not Available (connection refused)\r\n") +
                              QString::fromUtf8(kSeparator)));
      for (int i : {0, 1}) {
        QVERIFY(output.contains(QString::fromStdString(cameras_[i].ip) + QStringLiteral(" : Connected\r\n")));
        QVERIFY(output.contains(QStringLiteral("deviceName=") + QString::fromStdString(cameras_[i].name)));
      }
      QVERIFY(dialog->OutputEdit()->toPlainText().contains(QStringLiteral("deviceName=") +
                                                           QString::fromStdString(cameras_[0].name)));
      QCOMPARE(dialog->PathEdit()->text(), first_path);  // the refresh puts the sent text back
      QCOMPARE(list->CellText(0, 9), QStringLiteral("HTTP Status OK (200)"));
      QCOMPARE(list->CellText(1, 9), QStringLiteral("HTTP Status OK (200)"));
      QCOMPARE(list->CellText(2, 9), QStringLiteral("Not Available"));

      // A second Send after completion shows only its own logs.
      dialog->PathEdit()->setText(QStringLiteral("/PSIA/System/deviceInfo"));
      dialog->SendButton()->click();
      QTRY_VERIFY_WITH_TIMEOUT(MessageBox::Shown().size() == 3, 30000);
      const QString second = dialog->OutputEdit()->toPlainText();
      QVERIFY(!second.contains(QStringLiteral("deviceName=")));
      QVERIFY(second.contains(QStringLiteral("<firmwareVersion>")));
      QCOMPARE(Count(dialog->output_text, QString::fromUtf8(kSeparator)), 3);
    });
    // The requests as the cameras got them: the typed text with its "/" put in front, at the
    // two cameras that listen (each asked first, then answered with its scheme).
    std::set<std::string> device_info;
    for (const std::string& line : lab::LogLines(net_->log_path, "http "))
      if (lab::LogField(line, "target") == "/" + first_path.toStdString())
        device_info.insert(lab::LogField(line, "camera"));
    QCOMPARE(device_info.size(), size_t{2});
    QCOMPARE(MessageBox::Shown().size(), size_t{3});
  }

  void enterInThePathSendsEnterAfterTheResultsCloses() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    CCameraListCtrl* list = frame->View()->List();
    list->selectRow(0);
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    bool closed_by_enter = false;
    WithDialog(*frame, [&](CHttpCmdDlg* dialog) {
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog->PathEdit()));
      QTest::keyClicks(dialog->PathEdit(), QStringLiteral("/PSIA/System/deviceInfo"));
      QTest::keyClick(dialog->PathEdit(), Qt::Key_Return);
      QVERIFY(frame->BatchKind() == orv::CommandKind::HttpCommand);
      QCOMPARE(frame->View()->OutstandingJobs(), 2);
      // Enter while the slow camera answers closes nothing.
      QTest::mouseClick(dialog->OutputEdit()->viewport(), Qt::LeftButton);
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog->OutputEdit()));
      QTest::keyClick(dialog->OutputEdit(), Qt::Key_Return);
      QVERIFY(dialog->isVisible());
      QTRY_VERIFY_WITH_TIMEOUT(MessageBox::Shown().size() == 1, 30000);
      QCOMPARE(MessageBox::Shown()[0].text, QStringLiteral("Completed"));
      QVERIFY(dialog->OutputEdit()->toPlainText().contains(QStringLiteral("<firmwareVersion>")));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      closed_by_enter = !dialog->isVisible();
    });
    QVERIFY(closed_by_enter);
    size_t sent = 0;
    for (const std::string& line : lab::LogLines(net_->log_path, "http "))
      if (lab::LogField(line, "target") == "/PSIA/System/deviceInfo") ++sent;
    QVERIFY(sent >= 2);
  }

  void quitWhileJobsRunEndsTheDialog() {
    auto frame = FoundFrame();
    QVERIFY(frame);
    frame->View()->List()->SelectAllRows();
    bool sent = false;
    QTimer::singleShot(0, frame.get(), [&] {
      CHttpCmdDlg* dialog = frame->HttpCommandDialog();
      QVERIFY(dialog);
      dialog->PathEdit()->setText(QStringLiteral("/PSIA/System/deviceInfo"));
      dialog->SendButton()->click();
      QVERIFY(!frame->IsBatchIdle());
      sent = true;
      frame->close();  // a quit request, as from the desktop or a signal
    });
    QElapsedTimer timer;
    timer.start();
    frame->OnCommand(ids::ID_HTTP_COMMAND);  // returns once the dialog has gone
    QVERIFY(sent);
    QVERIFY(frame->IsShutDown());
    QVERIFY(frame->HttpCommandDialog() == nullptr);
    QVERIFY(timer.elapsed() < 10000);
  }
};

QTEST_MAIN(HttpCmdDlgTest)
#include "HttpCmdDlg_test.moc"
