#pragma once
// A camera's snapshot as the windows show it: the bytes a camera served, decoded with Qt's
// image reader into a thumbnail for the list and a larger image for the configuration
// pane, or the reason why there is none.
//
// Never trust what a camera serves. DecodeSnapshotImage accepts only JPEG, as the CLI saves
// (the reader is told the format and never guesses one, so no other image plugin sees a
// camera's bytes); the core's marker walk (SnapshotImageProblem) first refuses what is not
// a whole JPEG (a truncated one the reader would fill in grey). The reader then gives the
// header's dimensions, and more than kSnapshotMaxSide on a side or kSnapshotMaxPixels in all
// is refused ("Image too large") before any pixel is decoded; the decode runs under the
// reader's allocation limit (kSnapshotAllocationMiB), and what the reader cannot read is
// "Broken image".
// At most kSnapshotDecodersAtOnce decodes run at once in the whole program, so that the
// memory a decode may take is bounded however many workers call it.
//
// What is kept of an image is small: the thumbnail (at most kSnapshotThumbnailSize, aspect
// kept) and the pane's image re-encoded as JPEG (at most kSnapshotPaneSize): never the
// camera's bytes, never a full-size image.
//
// Threads: DecodeSnapshotImage runs on any thread (the snapshot run's workers call it) and
// must not run on the UI thread; the texts are the UI thread's.

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

#include "ops/Snapshots.h"

namespace orv {

inline constexpr int64_t kSnapshotMaxPixels = int64_t{16} << 20;  // 16 Mpixels, 64 MiB at 32 bits
inline constexpr int kSnapshotAllocationMiB = 64;
inline constexpr int kSnapshotDecodersAtOnce = 2;
inline constexpr QSize kSnapshotThumbnailSize{96, 72};
inline constexpr QSize kSnapshotPaneSize{480, 360};

struct SnapshotPicture {
  enum class Outcome {
    kImage,     // thumbnail and pane_jpeg hold the image
    kTooLarge,  // its dimensions are above the bounds
    kBroken,    // not a JPEG, truncated, or unreadable
  };
  Outcome outcome = Outcome::kBroken;
  QImage thumbnail;      // kImage: at most kSnapshotThumbnailSize
  QByteArray pane_jpeg;  // kImage: at most kSnapshotPaneSize, as JPEG
  QSize size;            // the dimensions the file gives (kImage, kTooLarge)
  QString detail;        // kTooLarge/kBroken: why, in plain English ("truncated JPEG image")
};

// Any thread but the UI thread (checked).
SnapshotPicture DecodeSnapshotImage(const QByteArray& bytes);

// The short words of the list's snapshot cells, in the user's language.
class SnapshotTexts {
  Q_DECLARE_TR_FUNCTIONS(SnapshotTexts)

 public:
  static QString Loading() { return tr("Loading…"); }
  static QString NoSnapshot() { return tr("No snapshot"); }
  static QString TooLarge() { return tr("Image too large"); }
  static QString Broken() { return tr("Broken image"); }
  static QString TimedOut() { return tr("Timed out"); }
  static QString Refused() { return tr("Refused the credentials"); }
  static QString KeyChanged() { return tr("Certificate changed"); }
  static QString Failed() { return tr("Snapshot failed"); }
  // The header of the list's column.
  static QString Header() { return tr("Snapshot"); }
};

}  // namespace orv
