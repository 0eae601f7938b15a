// A mixed site from the windows: cameras that want Basic, Digest MD5 or Digest SHA-256,
// two with accounts of their own set through the "Device credentials" dialog with those
// cameras selected, and one whose password we do not have. The rows say which camera
// refused us, in a batch and in the firmware columns of a full discovery. The Basic camera
// (plain HTTP) gets the password only once the user said so, asked once per batch.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>

#include "LabCameras.h"
#include "MemoryCredentialStore.h"
#include "ModalAnswers.h"
#include "NetLab.h"
#include "model/DeviceCredentials.h"
#include "net/HttpClient.h"
#include "net/auth/HttpAuth.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CCredentialsDlg.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/CredentialStore.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"

using orv::CCameraListCtrl;
using orv::CMainFrame;
using orv::MessageBox;
namespace ids = orv::ids;
namespace lab = orv::lab;

namespace {

constexpr int kNet = 43;

using MemoryStore = orv::test::MemoryCredentialStore;

QStringList Column(CCameraListCtrl* list, int column) {
  QStringList out;
  for (int row = 0; row < list->RowCount(); ++row) out << list->CellText(row, column);
  return out;
}

// The schemes of the requests that camera `ip` received, in order ("none", "Basic", ...).
std::vector<std::string> Schemes(const std::string& log_path, const std::string& ip) {
  std::vector<std::string> out;
  for (const std::string& line : lab::LogLines(log_path, "http "))
    if (lab::LogField(line, "camera") == ip + ":80") out.push_back(lab::LogField(line, "scheme"));
  return out;
}

}  // namespace

class BatchAuthTest : public QObject {
  Q_OBJECT

 private:
  lab::NetLab lab_;
  lab::NetLab::Network* net_ = nullptr;
  std::vector<lab::LabCamera> cameras_;

  // A window on a session of its own; `own` are cameras' accounts given before the discovery
  // (by MAC).
  std::unique_ptr<CMainFrame> FoundFrame(int full, const std::map<std::string, orv::DeviceCredentials>& own = {}) {
    auto frame = std::make_unique<CMainFrame>();
    frame->SetCredentialStore(std::make_unique<MemoryStore>());
    for (const auto& [mac, credentials] : own) frame->Session().Credentials().SetCamera(mac, credentials);
    frame->show();
    frame->RunDiscovery(full, 1);
    CCameraListCtrl* list = frame->View()->List();
    if (!QTest::qWaitFor([&] { return list->RowCount() == 4 && !frame->Engine().IsDiscoveryBusy(); }, 15000))
      return nullptr;
    // The full-info queries report after the rows appear.
    if (full) QTest::qWait(1500);
    MessageBox::ClearShown();
    return frame;
  }

  // Selects row `row` alone and gives it its own account through the dialog, as a user does.
  void SetOwnCredentials(CMainFrame& frame, int row, const QString& user, const QString& password) {
    CCameraListCtrl* list = frame.View()->List();
    list->clearSelection();
    list->selectRow(row);
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<orv::CCredentialsDlg*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      seen = true;
      QTest::mouseClick(dialog->SelectedScope(), Qt::LeftButton);
      dialog->UserEdit()->clear();
      QTest::keyClicks(dialog->UserEdit(), user);
      QTest::keyClicks(dialog->PasswordEdit(), password);
      QTest::keyClick(dialog->PasswordEdit(), Qt::Key_Return);
    });
    frame.OnCommand(ids::ID_DEVICE_CREDENTIALS);
    QVERIFY(seen);
  }

 private Q_SLOTS:
  void initTestCase() {
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    MessageBox::Intercept(true);
    cameras_ = lab::MakeCameras(kNet, 4, 20);
    for (auto& camera : cameras_) camera.port = 80;
    cameras_[0].extra = "auth=basic";
    cameras_[1].extra = "auth=digest algorithm=MD5 user=gate password=g4te";
    cameras_[2].extra = "auth=digest algorithm=SHA-256 user=yard password=y4rd";
    cameras_[3].extra = "auth=digest algorithm=MD5 user=camadm password=theirs";
    std::string error;
    net_ = lab::StartCameras(lab_, kNet, cameras_, &error);
    QVERIFY2(net_, error.c_str());
  }

  void mixedSiteRebootGivesThreeSuccessesAndOneUnauthorized() {
    auto frame = FoundFrame(0);
    QVERIFY(frame);
    SetOwnCredentials(*frame, 1, QStringLiteral("gate"), QStringLiteral("g4te"));
    SetOwnCredentials(*frame, 2, QStringLiteral("yard"), QStringLiteral("y4rd"));
    CCameraListCtrl* list = frame->View()->List();
    list->SelectAllRows();
    MessageBox::QueueAnswer(true);   // the confirmation
    MessageBox::QueueAnswer(false);  // Basic over plain HTTP: not to this camera
    frame->OnCommand(ids::ID_REBOOT);
    QVERIFY(QTest::qWaitFor([&] { return !frame->BatchKind() && MessageBox::Shown().size() >= 3; }, 30000));
    // These cameras answer straight through a reboot, and the result says the check saw no
    // restart; the Basic camera got no password.
    QCOMPARE(Column(list, 9),
             (QStringList{"Basic refused", "Success, no restart seen", "Success, no restart seen", "Unauthorized"}));
    // Asked once for the batch, naming the camera; then the batch's box.
    const orv::ShownBox& question = MessageBox::Shown()[1];
    QVERIFY2(question.text.startsWith(
                 "1 camera accepts only Basic authentication over plain HTTP: anyone on the network can read the "
                 "password. Send it to this camera?"),
             qPrintable(question.text));
    QVERIFY(question.text.contains(QString::fromStdString(cameras_[0].ip)));
    QCOMPARE(question.buttons, int(MessageBox::kYesNoDefaultNo));
    QVERIFY(!question.check_text.isEmpty());
    QCOMPARE(MessageBox::Shown().size(), size_t{3});
    // No request carried a password before a camera asked; the Digest cameras never saw
    // Basic, and the Basic camera saw nothing but the question.
    for (size_t i : {0, 1, 2, 3}) {
      const auto schemes = Schemes(net_->log_path, cameras_[i].ip);
      QVERIFY(!schemes.empty());
      QCOMPARE(schemes[0], std::string("none"));
      for (size_t k = 1; k < schemes.size(); ++k) QCOMPARE(schemes[k], std::string(i == 0 ? "none" : "Digest"));
    }
  }

  void fullDiscoveryShowsUnauthorizedFirmware() {
    auto frame = FoundFrame(1, {{cameras_[1].MacText(), {"gate", "g4te"}}});
    QVERIFY(frame);
    CCameraListCtrl* list = frame->View()->List();
    QTRY_COMPARE_WITH_TIMEOUT(
        Column(list, 7),
        (QStringList{"Basic refused", QString::fromStdString(cameras_[1].firmware), "Unauthorized", "Unauthorized"}),
        10000);
    // The tip says why the Basic camera's firmware was not read.
    const QString tip = list->model()->index(0, 7).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(QString::fromUtf8(orv::kBasicRefusedReason)), qPrintable(tip));
  }

  // The user's word, given in the real box: the check box keeps it for the camera, the command
  // goes again to that camera with Basic, and a later window sends it without asking.
  void basicCameraGetsThePasswordOnceTheUserSaysSo() {
    MessageBox::Intercept(false);
    auto frame = FoundFrame(0);
    QVERIFY(frame);
    frame->SetChecksEnabled(false);
    CCameraListCtrl* list = frame->View()->List();
    list->clearSelection();
    list->selectRow(0);
    const size_t before = Schemes(net_->log_path, cameras_[0].ip).size();
    const auto ok = [](QMessageBox* box) { BoxClicker::Click(box, QMessageBox::Ok); };
    BoxClicker clicker({ok,
                        [](QMessageBox* box) {
                          // The question: "Remember for these cameras", then Yes.
                          auto* remember = box->findChild<QCheckBox*>(QStringLiteral("MessageBoxCheck"));
                          QVERIFY(remember);
                          QTest::mouseClick(remember, Qt::LeftButton);
                          BoxClicker::Click(box, QMessageBox::Yes);
                        },
                        ok, ok});
    frame->OnCommand(ids::ID_REBOOT);
    QTRY_VERIFY_WITH_TIMEOUT(clicker.Done() && !frame->BatchKind(), 30000);
    QCOMPARE(clicker.texts.size(), 4);
    QVERIFY(clicker.texts[1].contains(QStringLiteral("accepts only Basic authentication over plain HTTP")));
    QCOMPARE(list->CellText(0, 9), QStringLiteral("Success"));
    auto schemes = Schemes(net_->log_path, cameras_[0].ip);
    QVERIFY(schemes.size() > before + 1);
    QCOMPARE(schemes.back(), std::string("Basic"));
    const QStringList kept = QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat)
                                 .value(QStringLiteral("Credentials/plainBasic"))
                                 .toStringList();
    QCOMPARE(kept, QStringList{QString::fromStdString(cameras_[0].MacText())});

    // A new window remembers the word: the reboot goes with Basic, and nobody is asked.
    frame.reset();
    auto next = FoundFrame(0);
    QVERIFY(next);
    next->View()->List()->clearSelection();
    next->View()->List()->selectRow(0);
    BoxClicker answers({ok, ok});
    next->OnCommand(ids::ID_REBOOT);
    QTRY_VERIFY_WITH_TIMEOUT(answers.Done() && !next->BatchKind(), 30000);
    for (const QString& text : answers.texts) QVERIFY2(!text.contains(QStringLiteral("Basic")), qPrintable(text));
    QCOMPARE(next->View()->List()->CellText(0, 9), QStringLiteral("Success"));
    QCOMPARE(Schemes(net_->log_path, cameras_[0].ip).back(), std::string("Basic"));

    next->SetChecksEnabled(true);
    QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).remove(QStringLiteral("Credentials/plainBasic"));
    MessageBox::Intercept(true);
  }
};

QTEST_MAIN(BatchAuthTest)
#include "BatchAuth_test.moc"
