// Memory of the list's snapshots: 500 cameras (or the count given) listed in an offscreen
// camera list with the "Snapshot" column shown, each given a snapshot of 1920x1080 (one of
// 50 JPEGs of their own colour with some detail, made first, as cameras serve them; each
// worker copies its camera's bytes as a fetch receives them) decoded by 8 workers the way the
// snapshot run's workers do (DecodeFetchedSnapshot), then put into its row on the UI
// thread and painted. Prints the resident memory (VmRSS) with the rows and no images, with
// every thumbnail, again once the allocator has handed its free memory back (malloc_trim),
// and the peak (VmHWM), the bytes the rows keep, and the time per decode.
//
//   orvandel-snapshot-bench [count]        (no network; run it inside `unshare --net` all the same)

#include <malloc.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ProcStatus.h"
#include "model/CameraRecord.h"
#include "ui/CCameraListCtrl.h"
#include "ui/SnapshotLoader.h"

namespace {

std::string CameraJpeg(int i) {
  QImage image(1920, 1080, QImage::Format_RGB32);
  image.fill(QColor::fromHsv(i * 37 % 360, 200, 220));
  QPainter painter(&image);
  for (int k = 0; k < 40; ++k)  // detail, so the file has a camera's size
    painter.fillRect((k * 97 + i) % 1800, (k * 53) % 1000, 120, 80, QColor::fromHsv((i + k * 29) % 360, 255, 120));
  painter.setFont(QFont(QStringLiteral("sans"), 96));
  painter.drawText(100, 540, QStringLiteral("Camera %1").arg(i));
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 85);
  return bytes.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 500;
  std::vector<orv::CameraRecordPtr> records;
  orv::CCameraListCtrl list;
  list.resize(1200, 900);
  list.SetSnapshotColumnShown(true);
  for (int i = 0; i < count; ++i) {
    records.push_back(orv::CreateCameraRecord());
    orv::CopyText(records.back()->ip_address, "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
    list.InsertCamera(records.back().get());
  }
  list.show();
  app.processEvents();
  std::vector<std::string> served;
  for (int i = 0; i < 50; ++i) served.push_back(CameraJpeg(i));
  malloc_trim(0);
  const long rss_rows = orv::bench::StatusValue("VmRSS:");

  std::vector<orv::FetchedSnapshot> decoded(static_cast<size_t>(count));
  std::atomic<int> next{0};
  std::atomic<long long> decode_ns{0};
  std::atomic<long long> served_bytes{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w)
    workers.emplace_back([&] {
      for (int i; (i = next++) < count;) {
        orv::Snapshot snapshot;
        snapshot.status = orv::SnapshotStatus::kImage;
        snapshot.image = served[static_cast<size_t>(i) % served.size()];
        snapshot.taken = std::chrono::system_clock::now();
        served_bytes += static_cast<long long>(snapshot.image.size());
        QElapsedTimer timer;
        timer.start();
        decoded[static_cast<size_t>(i)] = orv::DecodeFetchedSnapshot(std::move(snapshot));
        decode_ns += timer.nsecsElapsed();
      }
    });
  for (std::thread& worker : workers) worker.join();
  long long kept = 0;
  int images = 0;
  for (int i = 0; i < count; ++i) {
    orv::CameraListModel::RowSnapshot shown = orv::ShownSnapshot(std::move(decoded[static_cast<size_t>(i)]));
    if (!shown.thumbnail.isNull()) ++images;
    kept += shown.pane_jpeg.size() + qsizetype{shown.thumbnail.width()} * shown.thumbnail.height() * 4;
    list.SetSnapshot(records[static_cast<size_t>(i)].get(), std::move(shown));
  }
  decoded.clear();
  decoded.shrink_to_fit();
  // Paint every row once (scrolled through), as a user scrolling the list does.
  for (int row = 0; row < count; row += 8) {
    list.scrollTo(list.model()->index(row, orv::CameraListModel::kSnapshotColumn));
    list.repaint();
  }
  app.processEvents();
  const long rss_images = orv::bench::StatusValue("VmRSS:");
  malloc_trim(0);
  const long rss_trimmed = orv::bench::StatusValue("VmRSS:");
  std::printf("cameras %d, images %d, served %.1f KiB each on average\n", count, images,
              static_cast<double>(served_bytes) / count / 1024.0);
  std::printf("decode %.1f ms per image (8 workers, at most %d decoding at once)\n",
              static_cast<double>(decode_ns) / count / 1e6, orv::kSnapshotDecodersAtOnce);
  std::printf("kept by the rows: %.1f MiB (thumbnails and pane JPEGs), %.1f KiB per camera\n",
              static_cast<double>(kept) / (1 << 20), static_cast<double>(kept) / count / 1024.0);
  std::printf(
      "VmRSS rows only %ld KiB, with every thumbnail %ld KiB (+%ld KiB), trimmed %ld KiB (+%ld KiB), "
      "VmHWM %ld KiB\n",
      rss_rows, rss_images, rss_images - rss_rows, rss_trimmed, rss_trimmed - rss_rows,
      orv::bench::StatusValue("VmHWM:"));
  return images == count ? 0 : 1;
}
