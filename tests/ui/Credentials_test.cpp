// The device credentials dialog with a stand-in secret store: the setting every request
// uses, the password kept only in the store and never shown again, a store that cannot
// keep it or is not there when the dialog opens, the environment's precedence at start;
// and the desktop's store when there is no secret service at all.

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <cstdlib>
#include <map>
#include <memory>

#include "MemoryCredentialStore.h"
#include "model/CameraRecord.h"
#include "model/DeviceCredentials.h"
#include "ui/CCredentialsDlg.h"
#include "ui/CMainFrame.h"
#include "ui/CredentialStore.h"
#include "ui/KeychainCredentialStore.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"

using orv::CCredentialsDlg;
using orv::MessageBox;

namespace {

using MemoryStore = orv::test::MemoryCredentialStore;

// Each test's own credentials, as a session holds them.
std::unique_ptr<orv::SessionCredentials> credentials;

// What a request to the camera with this MAC address sends.
orv::DeviceCredentials ForMac(const uint8_t (&mac)[6]) {
  orv::CameraRecord camera;
  std::copy(mac, mac + 6, camera.mac);
  return credentials->For(camera);
}

QSettings AppSettings() { return QSettings(orv::CMainFrame::LayoutSettingsPath(), QSettings::IniFormat); }

}  // namespace

class CredentialsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    MessageBox::Intercept(true);
  }

  void init() {
    ::unsetenv("ORVANDEL_USER");
    ::unsetenv("ORVANDEL_PASSWORD");
    AppSettings().clear();
    credentials = std::make_unique<orv::SessionCredentials>(orv::DefaultDeviceCredentials());
    MessageBox::ClearShown();
  }

  void cleanupTestCase() { AppSettings().clear(); }

  void entriesBecomeTheSettingAndThePasswordGoesOnlyToTheStore() {
    MemoryStore store;
    {
      CCredentialsDlg dialog(*credentials, &store);
      QCOMPARE(dialog.UserEdit()->text(), QString::fromStdString(orv::DefaultDeviceCredentials().user));
      QCOMPARE(dialog.PasswordEdit()->text(), QString());
      QCOMPARE(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
      QVERIFY(dialog.OkButton()->isEnabled());  // the store answered: nothing to warn of
      QVERIFY(dialog.StoreWarning()->isHidden());
      QVERIFY(dialog.SessionOnlyButton()->isHidden());
      dialog.UserEdit()->setText(QStringLiteral("ops"));
      dialog.PasswordEdit()->setText(QStringLiteral("s3cr\u00E9t"));
      dialog.accept();
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    const orv::DeviceCredentials now = credentials->Default();
    QCOMPARE(now.user, std::string("ops"));
    QCOMPARE(now.password, std::string("s3cr\u00E9t"));
    QCOMPARE(store.passwords[QStringLiteral("ops")], QStringLiteral("s3cr\u00E9t"));
    QVERIFY(MessageBox::Shown().empty());
    // The settings file holds the user name, never the password.
    QSettings settings = AppSettings();
    settings.sync();
    QFile file(settings.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.contains("ops"));
    QVERIFY(!content.contains("s3cr"));

    // Opened again: the password is not shown; left empty, it stays as it was.
    CCredentialsDlg again(*credentials, &store);
    QCOMPARE(again.UserEdit()->text(), QStringLiteral("ops"));
    QCOMPARE(again.PasswordEdit()->text(), QString());
    again.accept();
    QCOMPARE(credentials->Default().password, std::string("s3cr\u00E9t"));
  }

  void aStoreThatCannotKeepThePasswordIsSaidClearly() {
    MemoryStore store;
    CCredentialsDlg dialog(*credentials, &store);
    store.broken = true;  // it answered when the dialog opened, no longer when OK is pressed
    dialog.UserEdit()->setText(QStringLiteral("night"));
    dialog.PasswordEdit()->setText(QStringLiteral("shift"));
    dialog.accept();
    QCOMPARE(MessageBox::Shown().size(), size_t{1});
    QVERIFY(MessageBox::Shown()[0].text.startsWith(
        QStringLiteral("The password could not be stored in the desktop's secret store (no secret service).")));
    QVERIFY(!MessageBox::Shown()[0].text.contains(QStringLiteral("shift")));
    // Still used for this session.
    QCOMPARE(credentials->Default().user, std::string("night"));
    QCOMPARE(credentials->Default().password, std::string("shift"));
  }

  // A store that does not answer when the dialog opens: said at once, in the dialog, with
  // what to do; OK cannot save, the entries can still be used for this run only.
  void aStoreUnavailableAtOpeningIsSaidAtOnce() {
    MemoryStore store;
    store.broken = true;
    CCredentialsDlg dialog(*credentials, &store);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.StoreWarning()->isVisible());
    const QString warning = dialog.StoreWarning()->text();
    QVERIFY2(warning.startsWith(QStringLiteral("The system's password store is not available (no secret service). "
                                               "Start or unlock your desktop's keyring")),
             qPrintable(warning));
    QVERIFY(!dialog.OkButton()->isEnabled());
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QVERIFY(MessageBox::Shown().empty());

    dialog.UserEdit()->selectAll();
    QTest::keyClicks(dialog.UserEdit(), QStringLiteral("night"));
    QTest::keyClicks(dialog.PasswordEdit(), QStringLiteral("shift"));
    QVERIFY(dialog.SessionOnlyButton()->isVisible());
    QTest::mouseClick(dialog.SessionOnlyButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(credentials->Default().user, std::string("night"));
    QCOMPARE(credentials->Default().password, std::string("shift"));
    QVERIFY(MessageBox::Shown().empty());  // already said; no box after the fact
    QVERIFY(store.passwords.empty());
    QVERIFY(!AppSettings().contains(QStringLiteral("DeviceCredentials/user")));  // not kept for the next start
  }

  void startUpLoadsTheStoreUnlessTheEnvironmentSetsThem() {
    MemoryStore store;
    store.passwords[QStringLiteral("ops")] = QStringLiteral("kept");
    AppSettings().setValue(QStringLiteral("DeviceCredentials/user"), QStringLiteral("ops"));
    ::setenv("ORVANDEL_PASSWORD", "scripted", 1);
    CCredentialsDlg::LoadStoredCredentials(store, *credentials);
    QCOMPARE(credentials->Default().user, orv::DefaultDeviceCredentials().user);
    ::unsetenv("ORVANDEL_PASSWORD");
    CCredentialsDlg::LoadStoredCredentials(store, *credentials);
    QCOMPARE(credentials->Default().user, std::string("ops"));
    QCOMPARE(credentials->Default().password, std::string("kept"));
  }

  void selectedCamerasGetCredentialsOfTheirOwn() {
    MemoryStore store;
    const uint8_t gate[6] = {0x02, 0, 0, 0, 0, 0x0a}, yard[6] = {0x02, 0, 0, 0, 0, 0x0b}, other[6] = {2, 0, 0, 0, 0, 1};
    const QStringList selected = {QStringLiteral("02:00:00:00:00:0a"), QStringLiteral("02:00:00:00:00:0B")};
    {
      CCredentialsDlg dialog(*credentials, &store, nullptr, selected);
      QVERIFY(dialog.DefaultScope()->isChecked());  // the default stays the first choice
      QVERIFY(!dialog.UseDefaultButton()->isEnabled());
      QTest::mouseClick(dialog.SelectedScope(), Qt::LeftButton);
      QVERIFY(dialog.SelectedScope()->isChecked());
      dialog.UserEdit()->clear();
      QTest::keyClicks(dialog.UserEdit(), QStringLiteral("yardop"));
      QTest::keyClicks(dialog.PasswordEdit(), QStringLiteral("y4rd!"));
      dialog.accept();
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(ForMac(gate).user, std::string("yardop"));
    QCOMPARE(ForMac(yard).password, std::string("y4rd!"));
    QCOMPARE(ForMac(other).user, orv::DefaultDeviceCredentials().user);  // the others keep the default
    QCOMPARE(credentials->Default().user, orv::DefaultDeviceCredentials().user);
    QCOMPARE(store.passwords[QStringLiteral("camera:02:00:00:00:00:0A")], QStringLiteral("y4rd!"));
    // The settings hold which cameras have their own and the user names, never a password.
    QSettings settings = AppSettings();
    settings.sync();
    QFile file(settings.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.contains("02:00:00:00:00:0B"));
    QVERIFY(content.contains("yardop"));
    QVERIFY(!content.contains("y4rd"));

    // At the next start they come back from the settings and the store.
    credentials->ClearAllCameras();
    CCredentialsDlg::LoadStoredCredentials(store, *credentials);
    QCOMPARE(ForMac(yard).user, std::string("yardop"));
    QCOMPARE(ForMac(yard).password, std::string("y4rd!"));

    // Opened again for one of them: the camera's user is shown, never its password; the
    // button gives it back to the default.
    CCredentialsDlg again(*credentials, &store, nullptr, {QStringLiteral("02:00:00:00:00:0A")});
    QVERIFY(again.UseDefaultButton()->isEnabled());
    QTest::mouseClick(again.SelectedScope(), Qt::LeftButton);
    QCOMPARE(again.UserEdit()->text(), QStringLiteral("yardop"));
    QCOMPARE(again.PasswordEdit()->text(), QString());
    QVERIFY(again.UseDefaultResult()->text().isEmpty());
    QTest::mouseClick(again.UseDefaultButton(), Qt::LeftButton);
    QCOMPARE(again.UseDefaultResult()->text(), QStringLiteral("The selected cameras use the default account again."));
    QVERIFY(!again.UseDefaultButton()->isEnabled());
    QCOMPARE(ForMac(gate).user, orv::DefaultDeviceCredentials().user);
    QCOMPARE(ForMac(yard).user, std::string("yardop"));
    QVERIFY(!store.passwords.count(QStringLiteral("camera:02:00:00:00:00:0A")));
    QVERIFY(store.passwords.count(QStringLiteral("camera:02:00:00:00:00:0B")));
    credentials->ClearAllCameras();
    CCredentialsDlg::LoadStoredCredentials(store, *credentials);
    QCOMPARE(ForMac(gate).user, orv::DefaultDeviceCredentials().user);
    QCOMPARE(ForMac(yard).user, std::string("yardop"));

    // A store that fails to forget the password: the camera still uses the default, and
    // the dialog says what was left behind.
    CCredentialsDlg third(*credentials, &store, nullptr, {QStringLiteral("02:00:00:00:00:0B")});
    store.broken = true;
    QTest::mouseClick(third.UseDefaultButton(), Qt::LeftButton);
    QCOMPARE(ForMac(yard).user, orv::DefaultDeviceCredentials().user);
    QVERIFY2(third.UseDefaultResult()->text().contains(
                 QStringLiteral("could not be removed from the system's password store (no secret service)")),
             qPrintable(third.UseDefaultResult()->text()));
  }

  void reachableFromTheToolbar() {
    orv::CMainFrame frame;
    QAction* action = frame.CommandAction(orv::ids::ID_DEVICE_CREDENTIALS);
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Device credentials"));
    QVERIFY(frame.MainToolBar()->actions().contains(action));
  }

  void desktopStoreWithoutSecretServiceFailsPromptly() {
    // No session bus at all, as on a bare CI runner.
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvandel-test-bus");
    orv::KeychainCredentialStore store;
    QElapsedTimer timer;
    timer.start();
    QString error;
    QString check_error;
    const bool available = store.CheckAvailable(&check_error);
    const bool written = store.WritePassword(QStringLiteral("ops"), QStringLiteral("pw"), &error);
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    if (written) QSKIP("a secret service answered on this machine");
    QVERIFY(!available);
    QVERIFY(!check_error.isEmpty());
    QVERIFY(!error.isEmpty());
    QVERIFY(!error.contains(QStringLiteral("pw")));
    QVERIFY(timer.elapsed() < 20000);
  }
};

QTEST_MAIN(CredentialsTest)
#include "Credentials_test.moc"
