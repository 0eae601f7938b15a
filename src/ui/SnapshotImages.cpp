#include "ui/SnapshotImages.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QSemaphore>
#include <string_view>

#include "ui/UiThread.h"

namespace orv {

namespace {

SnapshotPicture Refused(SnapshotPicture::Outcome outcome, const QString& detail, QSize size = {}) {
  SnapshotPicture picture;
  picture.outcome = outcome;
  picture.detail = detail;
  picture.size = size;
  return picture;
}

// Bounds the decodes under way in the whole program (each may take the allocation limit).
QSemaphore& Decoders() {
  static QSemaphore decoders(kSnapshotDecodersAtOnce);
  return decoders;
}

}  // namespace

SnapshotPicture DecodeSnapshotImage(const QByteArray& bytes) {
  ORV_ASSERT(!IsUiThread(), "a snapshot is decoded off the UI thread");
  using Outcome = SnapshotPicture::Outcome;
  // The markers first: the whole file is there and is a JPEG with a frame of a sane size.
  const std::string problem = SnapshotImageProblem(std::string_view(bytes.constData(), size_t(bytes.size())));
  if (!problem.empty())
    return Refused(problem.rfind("image too large", 0) == 0 ? Outcome::kTooLarge : Outcome::kBroken,
                   QString::fromStdString(problem));

  Decoders().acquire();
  QSemaphoreReleaser releaser(Decoders());
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, QByteArray("jpeg"));
  reader.setDecideFormatFromContent(false);
  reader.setAutoTransform(false);
  reader.setAllocationLimit(kSnapshotAllocationMiB);
  // The header's dimensions, before any pixel: a small file may claim a huge picture.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty())
    return Refused(Outcome::kBroken, QStringLiteral("JPEG image without dimensions: %1").arg(reader.errorString()));
  if (size.width() > int(kSnapshotMaxSide) || size.height() > int(kSnapshotMaxSide) ||
      int64_t{size.width()} * size.height() > kSnapshotMaxPixels)
    return Refused(Outcome::kTooLarge,
                   QStringLiteral("image too large: %1x%2 pixels (at most %3 on a side, %4 Mpixels)")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(kSnapshotMaxSide)
                       .arg(kSnapshotMaxPixels >> 20),
                   size);
  // Read straight at the pane's size (the JPEG reader scales while it decodes).
  const QSize pane = size.scaled(kSnapshotPaneSize, Qt::KeepAspectRatio).boundedTo(size).expandedTo(QSize(1, 1));
  if (pane != size) reader.setScaledSize(pane);
  QImage image;
  if (!reader.read(&image) || image.isNull())
    return Refused(Outcome::kBroken, QStringLiteral("JPEG image that cannot be read: %1").arg(reader.errorString()),
                   size);
  releaser = QSemaphoreReleaser();  // what follows is small

  SnapshotPicture picture;
  picture.outcome = Outcome::kImage;
  picture.size = size;
  if (image.size() != pane) image = image.scaled(pane, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  image = image.convertToFormat(QImage::Format_RGB32);
  const QSize thumbnail = image.size().scaled(kSnapshotThumbnailSize, Qt::KeepAspectRatio).boundedTo(image.size());
  picture.thumbnail = image.scaled(thumbnail.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QBuffer out(&picture.pane_jpeg);
  out.open(QIODevice::WriteOnly);
  QImageWriter writer(&out, "jpeg");
  writer.setQuality(85);
  if (!writer.write(image)) picture.pane_jpeg.clear();
  return picture;
}

}  // namespace orv
