// What the windows make of the bytes a camera serves as its snapshot: a JPEG becomes a
// thumbnail of its own colours and a pane image; every hostile file (a huge picture in a
// small file, a truncated or broken JPEG, garbage, another format) becomes its cell's words
// and nothing more. The decoder runs off the UI thread, as the snapshot run's workers call it.

#include "ui/SnapshotImages.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <thread>

#include "ops/Snapshots.h"
#include "ui/SnapshotLoader.h"

using orv::CameraListModel;
using orv::FetchedSnapshot;
using orv::SnapshotPicture;

namespace {

QByteArray Jpeg(QSize size, QColor colour, const char* format = "JPG") {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, 90);
  return bytes;
}

// The same JPEG whose frame header claims other dimensions (a decompression bomb's trick).
QByteArray Claiming(QByteArray jpeg, int width, int height) {
  const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
  Q_ASSERT(sof > 0);
  jpeg[sof + 5] = char(height >> 8);
  jpeg[sof + 6] = char(height & 0xFF);
  jpeg[sof + 7] = char(width >> 8);
  jpeg[sof + 8] = char(width & 0xFF);
  return jpeg;
}

template <typename F>
auto OffUiThread(F&& work) {
  decltype(work()) result;
  std::thread worker([&] { result = work(); });
  worker.join();
  return result;
}

SnapshotPicture Decode(const QByteArray& bytes) {
  return OffUiThread([&] { return orv::DecodeSnapshotImage(bytes); });
}

}  // namespace

class SnapshotImagesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aJpegBecomesAThumbnailOfItsOwnColoursAndAPaneImage() {
    const QColor colours[] = {QColor(200, 30, 30), QColor(30, 180, 40), QColor(20, 40, 210)};
    for (const QColor& colour : colours) {
      const SnapshotPicture picture = Decode(Jpeg(QSize(1280, 720), colour));
      QCOMPARE(picture.outcome, SnapshotPicture::Outcome::kImage);
      QCOMPARE(picture.size, QSize(1280, 720));
      // The thumbnail keeps the aspect within 96x72; the pane's image within 480x360.
      QCOMPARE(picture.thumbnail.size(), QSize(96, 54));
      const QColor middle = picture.thumbnail.pixelColor(48, 27);
      QVERIFY2(std::abs(middle.red() - colour.red()) < 12 && std::abs(middle.green() - colour.green()) < 12 &&
                   std::abs(middle.blue() - colour.blue()) < 12,
               qPrintable(middle.name()));
      QImage pane;
      QVERIFY(pane.loadFromData(picture.pane_jpeg, "JPEG"));
      QCOMPARE(pane.size(), QSize(480, 270));
      QVERIFY(picture.pane_jpeg.size() < 64 * 1024);
    }
    // A small picture is never enlarged.
    const SnapshotPicture small = Decode(Jpeg(QSize(64, 48), Qt::yellow));
    QCOMPARE(small.outcome, SnapshotPicture::Outcome::kImage);
    QCOMPARE(small.thumbnail.size(), QSize(64, 48));
  }

  void hostileFilesGiveTheirWordsAndNothingMore() {
    const QByteArray good = Jpeg(QSize(320, 240), Qt::cyan);
    struct Case {
      const char* name;
      QByteArray bytes;
      SnapshotPicture::Outcome outcome;
      const char* cell;
      const char* detail;
    };
    QByteArray padded = good + QByteArray(8, '\0');
    const Case cases[] = {
        {"65500 x 65500 in a small file", Claiming(good, 65500, 65500), SnapshotPicture::Outcome::kTooLarge,
         "Image too large", "image too large"},
        {"a side above 8192", Claiming(good, 9000, 100), SnapshotPicture::Outcome::kTooLarge, "Image too large",
         "image too large"},
        {"8000 x 8000: sides allowed, pixels not", Claiming(good, 8000, 8000), SnapshotPicture::Outcome::kTooLarge,
         "Image too large", "Mpixels"},
        {"truncated", good.left(good.size() / 2), SnapshotPicture::Outcome::kBroken, "Broken image", "truncated"},
        {"garbage", QByteArray("<html>no picture here</html>"), SnapshotPicture::Outcome::kBroken, "Broken image",
         "not a JPEG"},
        {"empty", QByteArray(), SnapshotPicture::Outcome::kBroken, "Broken image", "not a JPEG"},
        {"a PNG", Jpeg(QSize(32, 32), Qt::red, "PNG"), SnapshotPicture::Outcome::kBroken, "Broken image", "not a JPEG"},
        {"a JPEG start and random bytes",
         QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(4000, '\x5A') + QByteArray("\xFF\xD9", 2),
         SnapshotPicture::Outcome::kBroken, "Broken image", ""},
        {"zero pixels wide", Claiming(good, 0, 240), SnapshotPicture::Outcome::kBroken, "Broken image", ""},
    };
    for (const Case& c : cases) {
      const SnapshotPicture picture = Decode(c.bytes);
      QVERIFY2(picture.outcome == c.outcome, c.name);
      QVERIFY2(picture.thumbnail.isNull() && picture.pane_jpeg.isEmpty(), c.name);
      QVERIFY2(picture.detail.contains(QLatin1String(c.detail)),
               qPrintable(QLatin1String(c.name) + ": " + picture.detail));
      // What the list's cell shows of it: the words, the reason in the tip, no image.
      orv::Snapshot served;
      served.status = orv::SnapshotStatus::kImage;
      served.image = c.bytes.toStdString();
      FetchedSnapshot fetched = OffUiThread([&] { return orv::DecodeFetchedSnapshot(served); });
      const CameraListModel::RowSnapshot shown = orv::ShownSnapshot(std::move(fetched));
      QCOMPARE(shown.text, QString::fromUtf8(c.cell));
      QVERIFY2(shown.thumbnail.isNull() && shown.pane_jpeg.isEmpty(), c.name);
      QVERIFY2(shown.tip.startsWith(shown.text + QStringLiteral(": ")), qPrintable(shown.tip));
    }
    // Zero bytes after the end marker, as some cameras send, are a whole picture still.
    QCOMPARE(Decode(padded).outcome, SnapshotPicture::Outcome::kImage);
  }

  // The core's statuses as the cells say them; a camera's words in the tip lose their
  // control characters and never open it.
  void eachStatusHasItsWords() {
    struct Case {
      orv::SnapshotStatus status;
      const char* cell;
    };
    const Case cases[] = {{orv::SnapshotStatus::kNoSnapshot, "No snapshot"},
                          {orv::SnapshotStatus::kUnauthorized, "Refused the credentials"},
                          {orv::SnapshotStatus::kBasicRefused, "Refused the credentials"},
                          {orv::SnapshotStatus::kCertificateChanged, "Certificate changed"},
                          {orv::SnapshotStatus::kTooLarge, "Image too large"},
                          {orv::SnapshotStatus::kTimedOut, "Timed out"},
                          {orv::SnapshotStatus::kFailed, "Snapshot failed"}};
    for (const Case& c : cases) {
      orv::Snapshot served;
      served.status = c.status;
      served.reason = "soap fault: <b>\x1b[31mred\r\nline</b>";
      const CameraListModel::RowSnapshot shown = orv::ShownSnapshot(orv::DecodeFetchedSnapshot(served));
      QCOMPARE(shown.text, QString::fromUtf8(c.cell));
      QCOMPARE(shown.tip, QString::fromUtf8(c.cell) + QStringLiteral(": soap fault: <b> [31mred line</b>"));
      QVERIFY(shown.thumbnail.isNull());
    }
  }
};

QTEST_MAIN(SnapshotImagesTest)
#include "SnapshotImages_test.moc"
