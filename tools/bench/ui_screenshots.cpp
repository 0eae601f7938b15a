// Takes the README's screenshots of the real windows: run it inside the demo lab's PC
// namespace, on a display (Xvfb) or on the offscreen platform.
//
//   orvandel-ui-screenshots OUTPUT_DIR
//
// Runs a full discovery (command 32771) as the toolbar would, grabs the progress dialog
// once cameras have been found, the main window when the discovery is over (two rows
// selected), then the advanced discovery popup over the window. Last, at 1366x768, a checked
// reboot of three of the demo's cameras that end three ways (back, never back, refusing the
// default account): the window when the batch is over, and its summary box over it; then
// the list with the "Snapshot" column, once every camera's image has come. Its
// settings go to a scratch folder, never to the user's.

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "ui/CAdvDiscoveryDlg.h"
#include "ui/CAdvDiscoveryToolbarButton.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CDiscoveryDlg.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/MessageBox.h"
#include "ui/ResourceIds.h"
#include "ui/SnapshotLoader.h"

using orv::CAdvDiscoveryDlg;
using orv::CCameraListCtrl;
using orv::CDiscoveryDlg;

namespace {

bool Save(const QPixmap& pixmap, const QString& path) {
  const bool ok = pixmap.save(path);
  std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), pixmap.width(), pixmap.height());
  return ok;
}

// The window with a popup drawn where it stands on the screen.
QPixmap Compose(QWidget* window, QWidget* popup) {
  QPixmap shot = window->grab();
  QPainter painter(&shot);
  const QPoint at = popup->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
  painter.drawPixmap(at, popup->grab());
  return shot;
}

// The row of the camera at `address`, -1 when none.
int RowOf(CCameraListCtrl* list, const QString& address) {
  for (int row = 0; row < list->RowCount(); ++row)
    if (list->CellText(row, 0) == address) return row;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir config;
  if (config.isValid()) qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  int failures = 0;

  orv::CMainFrame frame;
  frame.resize(1360, 560);
  frame.move(0, 0);
  frame.show();

  std::function<void()> MixedBatch;  // the last shots, once the first ones are taken
  std::function<void()> Snapshots;
  bool dialog_taken = false;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, &frame, [&] {
    CDiscoveryDlg* dialog = frame.ProgressDialog();
    if (!dialog_taken && dialog && !dialog->CurrentCameraText().isEmpty() && frame.View()->List()->RowCount() >= 6) {
      dialog_taken = true;
      failures += !Save(dialog->grab(), out + QStringLiteral("/progress-dialog.png"));
    }
  });
  watcher.start(20);

  QTimer::singleShot(300, &frame, [&] {
    frame.OnCommand(orv::ids::ID_DISCOVERY_FULL);  // returns when the dialog has closed
    watcher.stop();
    // The full-info answers come in after the dialog: give the slow cameras a moment.
    QTimer::singleShot(2500, &frame, [&] {
      CCameraListCtrl* list = frame.View()->List();
      list->selectRow(2);
      list->selectionModel()->select(list->model()->index(5, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
      QApplication::processEvents();
      failures += !Save(frame.grab(), out + QStringLiteral("/main-window.png"));
      frame.AdvDiscoveryButton()->OpenPopup();
      QTimer::singleShot(300, &frame, [&] {
        CAdvDiscoveryDlg* popup = frame.AdvDiscoveryButton()->Popup();
        if (popup) {
          failures += !Save(Compose(&frame, popup), out + QStringLiteral("/advanced-discovery.png"));
          popup->close();
        } else {
          std::printf("FAILED: no popup\n");
          ++failures;
        }
        if (!dialog_taken) {
          std::printf("FAILED: the progress dialog was not caught with cameras in it\n");
          ++failures;
        }
        MixedBatch();
      });
    });
  });
  // A reboot with checks of .11 (comes back), .14 (never does) and .19 (has an account of
  // its own: refuses the default), in a window of 1366x768.
  MixedBatch = [&] {
    QSettings(orv::CMainFrame::LayoutSettingsPath(), QSettings::IniFormat)
        .setValue(QStringLiteral("Check/limitSeconds"), 15);
    frame.SetChecksEnabled(true);
    frame.resize(1366, 768);
    CCameraListCtrl* list = frame.View()->List();
    list->clearSelection();
    for (const char* address : {"192.168.0.11", "192.168.0.14", "192.168.0.19"}) {
      const int row = RowOf(list, QString::fromLatin1(address));
      if (row < 0) {
        std::printf("FAILED: %s is not listed\n", address);
        ++failures;
        continue;
      }
      list->selectionModel()->select(list->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    orv::MessageBox::Intercept(true);  // the confirmation is taken, the summary kept
    orv::MessageBox::ClearShown();
    frame.OnCommand(orv::ids::ID_REBOOT);
    auto* waiting = new QTimer(&frame);
    QObject::connect(waiting, &QTimer::timeout, &frame, [&, waiting] {
      if (frame.BatchKind() || orv::MessageBox::Shown().size() < 2) return;
      waiting->stop();
      QApplication::processEvents();
      failures += !Save(frame.grab(), out + QStringLiteral("/mixed-batch.png"));
      const orv::ShownBox summary = orv::MessageBox::Shown().back();
      QMessageBox box(QMessageBox::Information, summary.caption, summary.text, QMessageBox::Ok, &frame);
      box.show();
      QApplication::processEvents();
      box.move(frame.mapToGlobal(QPoint((frame.width() - box.width()) / 2, (frame.height() - box.height()) / 3)));
      QApplication::processEvents();
      failures += !Save(Compose(&frame, &box), out + QStringLiteral("/mixed-batch-summary.png"));
      box.close();
      Snapshots();
    });
    waiting->start(100);
  };
  // The "Snapshot" toggle switched on: every listed camera's thumbnail, and the selected
  // one's image in the pane, once every image has come.
  Snapshots = [&] {
    frame.CommandAction(orv::ids::ID_SNAPSHOTS)->trigger();  // as the toolbar's button does
    auto* loading = new QTimer(&frame);
    QObject::connect(loading, &QTimer::timeout, &frame, [&, loading] {
      if (frame.Snapshots()->RunsUnderWay() > 0) return;
      loading->stop();
      CCameraListCtrl* list = frame.View()->List();
      list->clearSelection();
      list->selectRow(std::max(0, RowOf(list, QStringLiteral("192.168.0.15"))));  // which one is the loading dock?
      list->scrollToTop();
      // The dock scrolled down to the selected camera's image, as a user on this screen does.
      if (auto* dock = frame.findChild<QScrollArea*>(QStringLiteral("configDockScroll")))
        dock->verticalScrollBar()->setValue(dock->verticalScrollBar()->maximum());
      QApplication::processEvents();
      failures += !Save(frame.grab(), out + QStringLiteral("/snapshots.png"));
      frame.close();
      QApplication::exit(failures);
    });
    loading->start(100);
  };
  return app.exec();
}
