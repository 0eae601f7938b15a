// A mixed site from the windows: cameras that want Basic, Digest MD5 or Digest SHA-256,
// two with accounts of their own set through the "Device credentials" dialog with those
// cameras selected, and one whose password we do not have. The rows say which camera
// refused us, in a batch and in the firmware columns of a full discovery.

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <map>

#include "LabCameras.h"
#include "MemoryCredentialStore.h"
#include "NetLab.h"
#include "model/DeviceCredentials.h"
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
    frame->OnCommand(ids::ID_REBOOT);
    QVERIFY(QTest::qWaitFor([&] { return !frame->BatchKind() && MessageBox::Shown().size() >= 2; }, 30000));
    // These cameras answer straight through a reboot, and the result says the check saw no restart.
    QCOMPARE(Column(list, 9), (QStringList{"Success, no restart seen", "Success, no restart seen",
                                           "Success, no restart seen", "Unauthorized"}));
    // The Digest cameras saw Basic in their first request only.
    for (size_t i : {1, 2, 3}) {
      std::vector<std::string> lines;
      for (const std::string& line : lab::LogLines(net_->log_path, "http "))
        if (lab::LogField(line, "camera") == cameras_[i].ip + ":80") lines.push_back(line);
      QVERIFY(lines.size() >= 2);
      for (size_t k = 1; k < lines.size(); ++k) QCOMPARE(lab::LogField(lines[k], "scheme"), std::string("Digest"));
    }
  }

  void fullDiscoveryShowsUnauthorizedFirmware() {
    auto frame = FoundFrame(1, {{cameras_[1].MacText(), {"gate", "g4te"}}});
    QVERIFY(frame);
    CCameraListCtrl* list = frame->View()->List();
    QTRY_COMPARE_WITH_TIMEOUT(
        Column(list, 7),
        (QStringList{QString::fromStdString(cameras_[0].firmware), QString::fromStdString(cameras_[1].firmware),
                     "Unauthorized", "Unauthorized"}),
        10000);
  }
};

QTEST_MAIN(BatchAuthTest)
#include "BatchAuth_test.moc"
