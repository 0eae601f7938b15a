// HTTPS cameras from the windows: the "HTTPS first" toggle of the Tools menu (kept in the
// settings, applied to the session), keys pinned on first use, and a camera whose key
// changed: its row reads "Certificate changed", nothing reaches it, and one dialog after the
// batch (or the discovery) lists it with both fingerprints. "Keep refusing" changes nothing;
// "Accept the new keys" forgets the pin, and the next reboot pins the new key.

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>

#include "LabCameras.h"
#include "MemoryCredentialStore.h"
#include "NetLab.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CKeyChangedDlg.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/CToolbarCustomizeDlg.h"
#include "ui/ResourceIds.h"

using orv::CCameraListCtrl;
using orv::CKeyChangedDlg;
using orv::CMainFrame;
namespace ids = orv::ids;
namespace lab = orv::lab;

namespace {

constexpr int kNet = 53;
constexpr int kResultColumn = 9;
constexpr int kFirmwareColumn = 7;

QStringList Column(CCameraListCtrl* list, int column) {
  QStringList out;
  for (int row = 0; row < list->RowCount(); ++row) out << list->CellText(row, column);
  return out;
}

QSettings Settings() { return QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat); }

// Answers the program's modal windows as they come, as a user does: each step is handed the
// next message box or key dialog shown (other modal windows, such as the discovery's
// progress, are left alone) and clicks in it. What each one said is kept.
class ModalClicker : public QObject {
 public:
  using Step = std::function<void(QWidget*)>;
  explicit ModalClicker(std::deque<Step> steps) : steps_(std::move(steps)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }
  bool Done() const { return steps_.empty(); }
  // "box: TEXT" for a message box, "keys: MESSAGE\nLIST" for the key dialog.
  QStringList seen;

  // A step that clicks `which` in a message box (and fails on any other window).
  static Step Box(QMessageBox::StandardButton which) {
    return [which](QWidget* window) {
      auto* box = qobject_cast<QMessageBox*>(window);
      QVERIFY2(box, qPrintable(window->objectName()));
      QTest::mouseClick(box->button(which), Qt::LeftButton);
    };
  }
  // A step that clicks one of the key dialog's buttons.
  static Step Keys(bool accept) {
    return [accept](QWidget* window) {
      auto* dialog = qobject_cast<CKeyChangedDlg*>(window);
      QVERIFY2(dialog, qPrintable(window->objectName()));
      QTest::mouseClick(accept ? dialog->AcceptButton() : dialog->KeepButton(), Qt::LeftButton);
    };
  }

 private:
  void Poll() {
    QWidget* window = QApplication::activeModalWidget();
    auto* box = qobject_cast<QMessageBox*>(window);
    auto* keys = qobject_cast<CKeyChangedDlg*>(window);
    if ((!box && !keys) || window == answered_ || !window->isVisible() || steps_.empty()) return;
    answered_ = window;
    if (box) seen << QStringLiteral("box: ") + box->text();
    if (keys)
      seen << QStringLiteral("keys: ") + keys->Message()->text() + QLatin1Char('\n') + keys->KeyList()->toPlainText();
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(window);
  }
  std::deque<Step> steps_;
  QPointer<QWidget> answered_;
  QTimer timer_;
};

}  // namespace

class HttpsCamerasTest : public QObject {
  Q_OBJECT

 private:
  lab::NetLab lab_;
  lab::NetLab::Network* net_ = nullptr;
  std::vector<lab::LabCamera> cameras_;
  const std::string known_ = std::string(std::getenv("ORVANDEL_STATE_DIR")) + "/known_cameras";

  // The key the simulator serves at `ip`:443 now (its last "tls camera=..." line).
  std::string ServedKey(const std::string& ip) const {
    std::string key;
    for (const std::string& line : lab::LogLines(net_->log_path, "tls camera=" + ip + ":443 "))
      key = lab::LogField(line, "key");
    return key;
  }
  // The HTTP requests camera `ip` received, on any port.
  size_t Requests(const std::string& ip) const {
    size_t n = 0;
    for (const std::string& line : lab::LogLines(net_->log_path, "http "))
      n += lab::LogField(line, "camera").rfind(ip + ":", 0) == 0;
    return n;
  }

  // Restarts the simulator with `cameras_`. Each run draws its own nonces: a restarted
  // simulator with the same seed would hand out the nonces the window still remembers.
  bool Restart() {
    std::string error;
    const bool ok = lab::ServeCameras(lab_, *net_, cameras_, &error, {"--seed", std::to_string(++restarts_)});
    if (!ok) qWarning("%s", error.c_str());
    return ok;
  }
  int restarts_ = 100;  // the seeds given to the restarts (the first run has the default)

  // A window with HTTPS first on, both cameras found (`full`: with their firmware).
  std::unique_ptr<CMainFrame> FoundFrame(int full) {
    auto frame = std::make_unique<CMainFrame>();
    frame->SetCredentialStore(std::make_unique<orv::test::MemoryCredentialStore>());
    frame->SetHttpsFirst(true);
    frame->show();
    frame->RunDiscovery(full, 1);
    CCameraListCtrl* list = frame->View()->List();
    if (!QTest::qWaitFor([&] { return list->RowCount() == 2 && !frame->Engine().IsDiscoveryBusy(); }, 15000))
      return nullptr;
    return frame;
  }

  // Reboots both cameras, answering the windows with `steps`; what they said.
  QStringList RebootBoth(CMainFrame& frame, std::deque<ModalClicker::Step> steps) {
    frame.View()->List()->SelectAllRows();
    ModalClicker clicker(std::move(steps));
    frame.OnCommand(ids::ID_REBOOT);
    if (!QTest::qWaitFor([&] { return clicker.Done() && !frame.BatchKind(); }, 30000)) return {"timed out"};
    QTest::qWait(200);  // a window nobody expected would be answered by no step: give it time to show
    if (auto* stray = QApplication::activeModalWidget()) clicker.seen << "unexpected: " + stray->objectName();
    return clicker.seen;
  }

 private Q_SLOTS:
  void initTestCase() {
    ::setenv("ORVANDEL_USER", "camadm", 1);
    ::setenv("ORVANDEL_PASSWORD", "orv4pw", 1);
    Settings().setValue(QStringLiteral("Check/enabled"), false);  // the reboots are not watched
    cameras_ = lab::MakeCameras(kNet, 2, 20);
    for (auto& camera : cameras_) {
      camera.port = 80;
      camera.extra = "https_port=443";
    }
    cameras_[1].name = "<b>Yard</b>";  // shown as it is, never as markup
    std::string error;
    net_ = lab::StartCameras(lab_, kNet, cameras_, &error);
    QVERIFY2(net_, error.c_str());
  }

  void cleanupTestCase() { Settings().clear(); }

  // Off by default; the menu's entry sets the session's flag and the setting, and a new
  // window starts with it on.
  void httpsFirstToggleIsKeptAndApplied() {
    Settings().remove(QStringLiteral("Connection/httpsFirst"));
    {
      CMainFrame frame;
      frame.show();
      QVERIFY(QTest::qWaitForWindowExposed(&frame));
      QAction* entry = frame.MenuAction(ids::ID_HTTPS_FIRST);
      QVERIFY(entry && entry->isCheckable() && !entry->isChecked());
      QVERIFY(!frame.Session().HttpsFirst());
      QVERIFY(entry->statusTip().startsWith(QStringLiteral("Try HTTPS on port 443 first")));
      const std::vector<int> offered = orv::CToolbarCustomizeDlg::AvailableCommands();
      QVERIFY(std::find(offered.begin(), offered.end(), ids::ID_HTTPS_FIRST) != offered.end());
      auto* tools = frame.menuBar()->findChild<QMenu*>(QStringLiteral("toolsMenu"));
      QVERIFY(tools && tools->actions().contains(entry));
      QTest::mouseClick(frame.menuBar(), Qt::LeftButton, {},
                        frame.menuBar()->actionGeometry(tools->menuAction()).center());
      QTRY_VERIFY(tools->isVisible());
      QTest::mouseClick(tools, Qt::LeftButton, {}, tools->actionGeometry(entry).center());
      QTRY_VERIFY(!tools->isVisible());
      QVERIFY(entry->isChecked());
      QVERIFY(frame.CommandAction(ids::ID_HTTPS_FIRST)->isChecked());
      QVERIFY(frame.Session().HttpsFirst());
      QCOMPARE(Settings().value(QStringLiteral("Connection/httpsFirst")).toBool(), true);
    }
    {
      CMainFrame next;
      QVERIFY(next.HttpsFirst());
      QVERIFY(next.MenuAction(ids::ID_HTTPS_FIRST)->isChecked());
      QVERIFY(next.Session().HttpsFirst());
      next.SetHttpsFirst(false);
      QVERIFY(!next.Session().HttpsFirst());
    }
    QCOMPARE(Settings().value(QStringLiteral("Connection/httpsFirst")).toBool(), false);
    QVERIFY(!CMainFrame().Session().HttpsFirst());
  }

  void changedKeyIsRefusedUntilTheUserAcceptsIt() {
    std::remove(known_.c_str());
    auto frame = FoundFrame(0);
    QVERIFY(frame);
    CCameraListCtrl* list = frame->View()->List();
    const auto ok = ModalClicker::Box(QMessageBox::Ok);
    const QString mac1 = QString::fromStdString(cameras_[1].MacText());

    // First use: both keys pinned by MAC, the reboots went over TLS, and nobody is asked.
    QStringList seen = RebootBoth(*frame, {ok, ok});
    QCOMPARE(seen.size(), 2);
    QVERIFY2(seen[1].startsWith("box: Completed"), qPrintable(seen.join('|')));
    QCOMPARE(Column(list, kResultColumn), (QStringList{"Success", "Success"}));
    const std::string old_key = ServedKey(cameras_[1].ip);
    QVERIFY(!old_key.empty());
    const std::string pins = lab::ReadFileText(known_);
    for (const auto& camera : cameras_)
      QVERIFY2(pins.find(camera.MacText() + " " + ServedKey(camera.ip) + " " + camera.ip + " ") != std::string::npos,
               pins.c_str());

    // Camera 1 comes back with another key; camera 0 keeps its own.
    const std::string key0 = ServedKey(cameras_[0].ip);
    cameras_[1].extra = "https_port=443 https_key_seed=7";
    QVERIFY(Restart());
    const std::string new_key = ServedKey(cameras_[1].ip);
    QVERIFY(!new_key.empty() && new_key != old_key);
    QCOMPARE(ServedKey(cameras_[0].ip), key0);

    // Refused and said once, with both fingerprints; "Keep refusing" changes nothing.
    const size_t before = Requests(cameras_[1].ip);
    seen = RebootBoth(*frame, {ok, ModalClicker::Keys(false), ok});
    QCOMPARE(seen.size(), 3);
    QCOMPARE(Column(list, kResultColumn), (QStringList{"Success", "Certificate changed"}));
    QCOMPARE(Requests(cameras_[1].ip), before);
    const QString dialog = seen[1];
    QVERIFY2(dialog.startsWith("keys: The certificate key of 1 camera changed since it was pinned. Nothing was sent "
                               "to it.\n"),
             qPrintable(dialog));
    QVERIFY2(dialog.contains(QStringLiteral("<b>Yard</b> (%1), %2").arg(QString::fromStdString(cameras_[1].ip), mac1)),
             qPrintable(dialog));
    QVERIFY(dialog.contains(QStringLiteral("pinned key: ") + QString::fromStdString(old_key)));
    QVERIFY(dialog.contains(QStringLiteral("new key:    ") + QString::fromStdString(new_key)));
    QVERIFY(!dialog.contains(QString::fromStdString(cameras_[0].ip)));
    QVERIFY2(seen[2].contains("Certificate changed"), qPrintable(seen[2]));
    QCOMPARE(lab::ReadFileText(known_), pins);

    // Again, and this time the new key is accepted: the pin goes, nothing is sent by it.
    seen = RebootBoth(*frame, {ok, ModalClicker::Keys(true), ok});
    QCOMPARE(seen.size(), 3);
    QVERIFY(seen[1].startsWith("keys: "));
    QCOMPARE(Column(list, kResultColumn), (QStringList{"Success", "Certificate changed"}));
    QCOMPARE(Requests(cameras_[1].ip), before);
    const std::string forgotten = lab::ReadFileText(known_);
    QVERIFY2(forgotten.find(cameras_[1].MacText()) == std::string::npos, forgotten.c_str());
    QVERIFY(forgotten.find(cameras_[0].MacText() + " " + key0) != std::string::npos);

    // The next reboot pins the key shown then, and succeeds.
    seen = RebootBoth(*frame, {ok, ok});
    QCOMPARE(seen.size(), 2);
    QCOMPARE(Column(list, kResultColumn), (QStringList{"Success", "Success"}));
    QVERIFY(Requests(cameras_[1].ip) > before);
    QVERIFY2(lab::ReadFileText(known_).find(cameras_[1].MacText() + " " + new_key + " ") != std::string::npos,
             lab::ReadFileText(known_).c_str());
  }

  // A full discovery meets the changed key in its firmware query: "Not Available", and the
  // same dialog once the discovery is over; Esc keeps refusing.
  void fullDiscoveryShowsTheChangedKeyOnce() {
    std::remove(known_.c_str());
    cameras_[1].extra = "https_port=443";
    QVERIFY(Restart());
    auto frame = FoundFrame(1);  // pins both keys
    QVERIFY(frame);
    const std::string pins = lab::ReadFileText(known_);
    QVERIFY(pins.find(cameras_[1].MacText()) != std::string::npos);
    cameras_[1].extra = "https_port=443 https_key_seed=9";
    QVERIFY(Restart());

    int dialogs = 0;
    QString listed;
    QTimer esc;
    QPointer<QWidget> answered;
    connect(&esc, &QTimer::timeout, this, [&] {
      auto* dialog = qobject_cast<CKeyChangedDlg*>(QApplication::activeModalWidget());
      if (!dialog || dialog == answered || !dialog->isVisible()) return;
      answered = dialog;
      ++dialogs;
      listed = dialog->KeyList()->toPlainText();
      QVERIFY(dialog->KeepButton()->isDefault());
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    esc.start(20);
    frame->RunDiscovery(1, 1);
    CCameraListCtrl* list = frame->View()->List();
    QTRY_COMPARE_WITH_TIMEOUT(Column(list, kFirmwareColumn),
                              (QStringList{QString::fromStdString(cameras_[0].firmware), "Not Available"}), 10000);
    QTest::qWait(300);
    QCOMPARE(dialogs, 1);
    QVERIFY2(listed.contains(QString::fromStdString(cameras_[1].MacText())), qPrintable(listed));
    QVERIFY2(listed.contains(QString::fromStdString(ServedKey(cameras_[1].ip))), qPrintable(listed));
    QCOMPARE(listed.count(QStringLiteral("pinned key: ")), 1);
    QCOMPARE(lab::ReadFileText(known_), pins);
  }
};

QTEST_MAIN(HttpsCamerasTest)
#include "HttpsCameras_test.moc"
