// Takes the README's screenshots of the real windows: run it inside the demo lab's PC
// namespace, on a display (Xvfb) or on the offscreen platform.
//
//   orvandel-ui-screenshots OUTPUT_DIR
//
// Runs a full discovery (command 32771) as the toolbar would, grabs the progress dialog
// once cameras have been found, the main window when the discovery is over (two rows
// selected), then the advanced discovery popup over the window.

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTimer>
#include <cstdio>

#include "ui/CAdvDiscoveryDlg.h"
#include "ui/CAdvDiscoveryToolbarButton.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CDiscoveryDlg.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"
#include "ui/ResourceIds.h"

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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  int failures = 0;

  orv::CMainFrame frame;
  frame.resize(1360, 560);
  frame.move(0, 0);
  frame.show();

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
        frame.close();
        QApplication::exit(failures);
      });
    });
  });
  return app.exec();
}
