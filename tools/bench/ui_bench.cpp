// The main window on a large site: delivers N cameras (5000 unless given) to an offscreen
// main frame from a thread, through the same receiver calls the engine's dispatcher makes
// (IsNewCamera, then a synchronous DeliverCamera), then sorts the list by every column.
// Prints time per delivered camera, the longest stall of the UI thread's event loop during
// delivery, sort times per column and the peak resident memory.
//
//   orvandel-ui-bench [count]        (run it inside `unshare --net`, like everything else)

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "export/CameraColumns.h"
#include "model/CameraRecord.h"
#include "ui/CCameraListCtrl.h"
#include "ui/CMainFrame.h"
#include "ui/COrvandelView.h"

using orv::CCameraListCtrl;

namespace {

orv::CameraRecordPtr MakeCamera(int i) {
  orv::CameraRecordPtr record = orv::CreateCameraRecord();
  const int n = (i * 7919) % 65000;  // arrival order is not address order
  orv::CopyText(record->ip_address, "10." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1) + ".7");
  orv::CopyText(record->name, (i % 3 ? "cam-" : "Cam-") + std::to_string(i * 31 % 5000));
  orv::CopyText(record->model, i % 2 ? "OV-2100" : "OV-100");
  orv::CopyText(record->ip_mode, i % 4 ? "STATIC" : "dhcp");
  record->http_port = static_cast<uint16_t>(i % 5 ? 80 + i % 7 : 0);
  const uint8_t mac[6] = {
      0x00, 0x1A, 0x2B, static_cast<uint8_t>(i >> 16), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
  std::copy(std::begin(mac), std::end(mac), record->mac);
  orv::CopyText(record->mac_text, orv::FormatMac(mac));
  orv::CopyText(record->serial_number, "SN" + std::to_string(900000 - i));
  orv::CopyText(record->firmware_version, "3." + std::to_string(i % 9) + ".1");
  orv::CopyText(record->firmware_date, "2026-0" + std::to_string(1 + i % 9) + "-11");
  return record;
}

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
  QApplication app(argc, argv);
  const long rss_start = PeakRssKiB();

  orv::CMainFrame frame;
  frame.resize(1280, 800);
  frame.show();
  QApplication::processEvents();

  std::vector<orv::CameraRecordPtr> records;
  records.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) records.push_back(MakeCamera(i));

  // The UI thread's longest gap between two turns of its event loop while cameras arrive.
  QElapsedTimer gap_clock;
  qint64 worst_gap_ms = 0;
  QTimer heartbeat;
  heartbeat.setInterval(0);
  QObject::connect(&heartbeat, &QTimer::timeout, &frame,
                   [&] { worst_gap_ms = std::max(worst_gap_ms, gap_clock.restart()); });

  std::atomic<bool> done{false};
  int delivered = 0;
  QElapsedTimer clock;
  clock.start();
  gap_clock.start();
  heartbeat.start();
  std::thread dispatcher([&] {
    for (orv::CameraRecordPtr& record : records) {
      if (!frame.IsNewCamera(*record)) continue;
      if (frame.DeliverCamera(std::move(record)) != 0) ++delivered;
    }
    done = true;
  });
  while (!done) QApplication::processEvents(QEventLoop::AllEvents, 5);
  dispatcher.join();
  const qint64 deliver_ms = clock.elapsed();
  heartbeat.stop();
  records.clear();

  CCameraListCtrl* list = frame.View()->List();
  std::printf("cameras delivered: %d of %d, rows: %d\n", delivered, count, list->RowCount());
  std::printf("delivery: %lld ms total, %.1f us per camera (send round trip + row insert + Total pane)\n",
              static_cast<long long>(deliver_ms), 1000.0 * static_cast<double>(deliver_ms) / std::max(1, delivered));
  std::printf("longest UI event-loop stall during delivery: %lld ms\n", static_cast<long long>(worst_gap_ms));

  clock.restart();
  frame.OnDiscoveryOver();  // discovery over: stop the engine, sort by IP
  QApplication::processEvents();
  std::printf("end of discovery (sort by IP, ascending): %lld ms\n", static_cast<long long>(clock.elapsed()));

  for (int column = 0; column < orv::kColumnCount; ++column) {
    for (bool ascending : {true, false}) {
      clock.restart();
      list->Sort(column, ascending);
      QApplication::processEvents();  // includes the repaint of the visible rows
      std::printf("sort %-20s %-4s %4lld ms\n", std::string(orv::kColumnHeaders[static_cast<size_t>(column)]).c_str(),
                  ascending ? "asc" : "desc", static_cast<long long>(clock.elapsed()));
    }
  }

  clock.restart();
  list->SelectAllRows();
  QApplication::processEvents();
  std::printf("select all (Ctrl+A): %lld ms\n", static_cast<long long>(clock.elapsed()));

  clock.restart();
  frame.View()->ClearCameras();
  QApplication::processEvents();
  std::printf("clear list: %lld ms\n", static_cast<long long>(clock.elapsed()));
  std::printf("peak resident memory: %ld MiB (%ld MiB before the window)\n", PeakRssKiB() / 1024, rss_start / 1024);
  frame.close();
  return 0;
}
