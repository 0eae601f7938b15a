// "Change password…" from the windows against simulated cameras that take a new password,
// refuse it, or acknowledge it and keep the old one: typed into the dialog with the keys,
// the first camera alone and then, with the user's click, the rest; the rows say what each
// camera's check found; only the cameras that took the password have it as their account
// (by MAC, in the secret store), and the others keep working with the old one. Generated
// passwords are shown once, and each one stored works.

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <functional>

#include "LabCameras.h"
#include "MemoryCredentialStore.h"
#include "ModalAnswers.h"
#include "NetLab.h"
#include "model/DeviceCredentials.h"
#include "ops/ChangeLog.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CChangePasswordDlg.h"
#include "ui/CCredentialsDlg.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/CameraListModel.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"

using orv::CCameraListCtrl;
using orv::CMainFrame;
using orv::MessageBox;
namespace ids = orv::ids;
namespace lab = orv::lab;

namespace {

constexpr int kNet = 63;
constexpr char kOld[] = "Old-pw63";
const QString kNew = QStringLiteral("N3w <pw> & \"63\"");
constexpr int kTimeoutMs = 60000;

using MemoryStore = orv::test::MemoryCredentialStore;

QStringList ResultColumn(CCameraListCtrl* list) {
  QStringList out;
  for (int row = 0; row < list->RowCount(); ++row) out << list->CellText(row, 9);
  return out;
}

// Closes each generated-passwords dialog as it shows, keeping its text.
class PasswordsDialogWatch : public QObject {
 public:
  PasswordsDialogWatch() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      auto* dialog = qobject_cast<orv::CNewPasswordsDlg*>(QApplication::activeModalWidget());
      if (!dialog || dialog == seen_ || !dialog->isVisible()) return;
      seen_ = dialog;
      texts << dialog->Passwords()->toPlainText();
      warnings << dialog->Warning()->text();
      auto* box = dialog->findChild<QDialogButtonBox*>();
      QTest::mouseClick(box->button(QDialogButtonBox::Close), Qt::LeftButton);
    });
    timer_.start();
  }
  QStringList texts;
  QStringList warnings;

 private:
  QPointer<orv::CNewPasswordsDlg> seen_;
  QTimer timer_;
};

}  // namespace

class ChangePasswordTest : public QObject {
  Q_OBJECT

 private:
  lab::NetLab lab_;
  lab::NetLab::Network* net_ = nullptr;
  std::vector<lab::LabCamera> cameras_;
  QTemporaryDir temp_;

  // Every camera on its old password; `behaviours` the simulator's misbehaviour of each.
  bool Serve(const std::vector<std::string>& behaviours) {
    cameras_ = lab::MakeCameras(kNet, static_cast<int>(behaviours.size()), 20);
    for (size_t i = 0; i < cameras_.size(); ++i) {
      cameras_[i].port = 80;
      cameras_[i].extra = std::string("auth=digest user=camadm password=") + kOld + " " + behaviours[i];
    }
    std::string error;
    if (!net_) {
      net_ = lab::StartCameras(lab_, kNet, cameras_, &error);
      if (!net_) qWarning("%s", error.c_str());
      return net_ != nullptr;
    }
    if (!lab::ServeCameras(lab_, *net_, cameras_, &error)) qWarning("%s", error.c_str());
    return error.empty();
  }

  // A window with a store of `store`'s passwords and the accounts kept in the settings.
  std::unique_ptr<CMainFrame> FoundFrame(const MemoryStore& store = {}) {
    auto frame = std::make_unique<CMainFrame>();
    auto own = std::make_unique<MemoryStore>(store);
    orv::CCredentialsDlg::LoadStoredCredentials(*own, frame->Session().Credentials());
    frame->SetCredentialStore(std::move(own));
    frame->show();
    frame->RunDiscovery(0, 1);
    CCameraListCtrl* list = frame->View()->List();
    if (!QTest::qWaitFor(
            [&] { return list->RowCount() == static_cast<int>(cameras_.size()) && !frame->Engine().IsDiscoveryBusy(); },
            15000))
      return nullptr;
    return frame;
  }

  MemoryStore& Store(CMainFrame& frame) { return static_cast<MemoryStore&>(*frame.GetCredentialStore()); }

  // A reboot of every camera without checks, with the accounts the window has.
  QStringList RebootAll(CMainFrame& frame) {
    frame.SetChecksEnabled(false);
    frame.View()->List()->SelectAllRows();
    BoxClicker clicker({BoxClicker::Click(QMessageBox::Ok), BoxClicker::Click(QMessageBox::Ok)});
    frame.OnCommand(ids::ID_REBOOT);
    if (!QTest::qWaitFor([&] { return clicker.Done() && !frame.BatchKind(); }, kTimeoutMs)) return {};
    frame.SetChecksEnabled(true);
    return ResultColumn(frame.View()->List());
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(temp_.isValid());
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", kOld, 1);
    ::setenv("ORVANDEL_STATE_DIR", temp_.filePath(QStringLiteral("state")).toLocal8Bit().constData(), 1);
    MessageBox::Intercept(false);
  }

  void init() {
    QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).remove(QStringLiteral("DeviceCredentials"));
  }

  void onePasswordFirstOnOneCameraThenTheRest() {
    QVERIFY(Serve({"", "password_change=refuse", "password_change=ignore", ""}));
    auto frame = FoundFrame();
    QVERIFY(frame);
    frame->Session().SetChangeRecorder(std::make_unique<orv::StateChangeLog>());
    CCameraListCtrl* list = frame->View()->List();
    QAction* command = frame->CommandAction(ids::ID_CHANGE_PASSWORD);
    QVERIFY(command);
    list->clearSelection();
    QTRY_VERIFY(!command->isEnabled());  // nothing selected
    list->SelectAllRows();
    QTRY_VERIFY(command->isEnabled());
    QVERIFY(frame->MenuAction(ids::ID_CHANGE_PASSWORD));

    bool typed = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<orv::CChangePasswordDlg*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      QCOMPARE(dialog->UserEdit()->text(), QStringLiteral("camadm"));  // the account they all go as
      QCOMPARE(dialog->PasswordEdit()->echoMode(), QLineEdit::Password);
      QCOMPARE(dialog->ConfirmEdit()->echoMode(), QLineEdit::Password);
      QVERIFY(!dialog->OkButton()->isEnabled());
      dialog->UserEdit()->selectAll();
      QTest::keyClicks(dialog->UserEdit(), QStringLiteral("camadm"));
      QTest::keyClicks(dialog->PasswordEdit(), kNew);
      QTest::keyClicks(dialog->ConfirmEdit(), kNew.left(5));
      QVERIFY(!dialog->OkButton()->isEnabled());
      QCOMPARE(dialog->Hint()->text(), QStringLiteral("The two passwords differ."));
      QTest::keyClicks(dialog->ConfirmEdit(), kNew.mid(5));
      QVERIFY(dialog->OkButton()->isEnabled());
      dialog->FirstCamerasBox()->setFocus();
      QTest::keyClick(dialog->FirstCamerasBox(), Qt::Key_Up);
      QCOMPARE(dialog->FirstCameras(), 1);
      typed = true;
      QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    // Plain HTTP: Yes; the first camera took it: Yes, the others; the end.
    BoxClicker clicker(
        {BoxClicker::Click(QMessageBox::Yes), BoxClicker::Click(QMessageBox::Yes), BoxClicker::Click(QMessageBox::Ok)});
    command->trigger();
    QVERIFY(typed);
    QTRY_VERIFY_WITH_TIMEOUT(clicker.Done() && !frame->BatchKind(), kTimeoutMs);
    QCOMPARE(clicker.texts.size(), 3);
    QVERIFY2(clicker.texts[0].startsWith(QStringLiteral("4 cameras are reached over plain HTTP")),
             qPrintable(clicker.texts[0]));
    QVERIFY(clicker.texts[0].contains(QString::fromStdString(cameras_[3].ip)));
    QVERIFY2(clicker.texts[1].startsWith(QStringLiteral("1 of 1 cameras took the new password. Change the other 3?")),
             qPrintable(clicker.texts[1]));
    QVERIFY2(clicker.texts[2].contains(QStringLiteral("2 of 4 cameras took the new password")),
             qPrintable(clicker.texts[2]));
    QVERIFY2(clicker.texts[2].contains(QString::fromStdString(cameras_[1].ip) + QStringLiteral("): Fail")),
             qPrintable(clicker.texts[2]));
    QCOMPARE(ResultColumn(list), (QStringList{"Success", "Fail", "Success, kept the old password", "Success"}));
    QCOMPARE(list->CellText(0, orv::CameraListModel::kCheckColumn), QStringLiteral("logged in with the new password"));
    QVERIFY(!frame->View()->PasswordChangeRunning());

    // Only the cameras that took it have it, by MAC; the others keep the default account.
    const MemoryStore& store = Store(*frame);
    for (size_t i = 0; i < cameras_.size(); ++i) {
      const bool took = i == 0 || i == 3;
      const auto it =
          store.passwords.find(orv::CCredentialsDlg::CameraKey(QString::fromStdString(cameras_[i].MacText())));
      QVERIFY2(took == (it != store.passwords.end()), cameras_[i].ip.c_str());
      if (took) QCOMPARE(it->second, kNew);
      QCOMPARE(frame->Session().Credentials().HasCamera(cameras_[i].MacText()), took);
    }
    // They all still answer the window, each to its account.
    QCOMPARE(RebootAll(*frame), (QStringList{"Success", "Success", "Success", "Success"}));
    // A window with the old password alone is refused by the cameras that took the new one;
    // one that reads the store is answered by all.
    const MemoryStore kept = store;
    frame.reset();
    {
      auto old = FoundFrame();
      QVERIFY(old);
      QCOMPARE(RebootAll(*old), (QStringList{"Unauthorized", "Success", "Success", "Unauthorized"}));
    }
    {
      auto next = FoundFrame(kept);
      QVERIFY(next);
      QCOMPARE(RebootAll(*next), (QStringList{"Success", "Success", "Success", "Success"}));
    }

    // No password in the change log or the settings.
    QFile log(temp_.filePath(QStringLiteral("state/changes.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray changes = log.readAll();
    QCOMPARE(changes.count("\"action\":\"set-password\""), 4);
    QVERIFY(!changes.contains(kNew.toUtf8()));
    QVERIFY(!changes.contains(kOld));
    QFile settings(CMainFrame::LayoutSettingsPath());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(!settings.readAll().contains(kNew.toUtf8()));
  }

  void generatedPasswordsAreShownOnceAndEachWorks() {
    QVERIFY(Serve({"", "", ""}));
    auto frame = FoundFrame();
    QVERIFY(frame);
    frame->View()->List()->SelectAllRows();
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<orv::CChangePasswordDlg*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      QTest::mouseClick(dialog->GenerateChoice(), Qt::LeftButton);
      QVERIFY(!dialog->PasswordEdit()->isEnabled());
      QVERIFY(dialog->OkButton()->isEnabled());
      QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    PasswordsDialogWatch shown;
    BoxClicker clicker({BoxClicker::Click(QMessageBox::Yes), BoxClicker::Click(QMessageBox::Ok)});
    frame->OnCommand(ids::ID_CHANGE_PASSWORD);
    QTRY_VERIFY_WITH_TIMEOUT(clicker.Done() && !frame->BatchKind() && !shown.texts.isEmpty(), kTimeoutMs);
    QTest::qWait(300);
    QCOMPARE(shown.texts.size(), 1);
    QVERIFY(shown.warnings[0].contains(QStringLiteral("not shown again")));
    QVERIFY(shown.warnings[0].contains(QStringLiteral("secret store")));
    QCOMPARE(ResultColumn(frame->View()->List()), (QStringList{"Success", "Success", "Success"}));

    // One line per camera, its password the one stored for its MAC, each its own.
    const QStringList lines = shown.texts[0].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    const MemoryStore store = Store(*frame);
    QSet<QString> passwords;
    for (size_t i = 0; i < cameras_.size(); ++i) {
      const QString mac = QString::fromStdString(cameras_[i].MacText());
      QString line;
      for (const QString& l : lines)
        if (l.contains(mac)) line = l;
      QVERIFY2(line.contains(QString::fromStdString(cameras_[i].ip)), qPrintable(shown.texts[0]));
      const QString password = line.section(QLatin1Char('\t'), 3);
      QCOMPARE(password.size(), 20);
      QCOMPARE(store.passwords.at(orv::CCredentialsDlg::CameraKey(mac)), password);
      passwords.insert(password);
    }
    QCOMPARE(passwords.size(), 3);
    frame.reset();
    // A new window with the store: every camera answers to its stored password.
    auto next = FoundFrame(store);
    QVERIFY(next);
    QCOMPARE(RebootAll(*next), (QStringList{"Success", "Success", "Success"}));
  }
};

QTEST_MAIN(ChangePasswordTest)
#include "ChangePassword_test.moc"
