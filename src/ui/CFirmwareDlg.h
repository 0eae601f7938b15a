#pragma once
// The firmware update's confirmation, once the image is read: which file, its size in
// bytes and its SHA-256 (so that the image sent can be told from any other), and the waves
// of the batch: at most so many uploads at a time, and no new upload after so many
// failures (0 and 0, the defaults, send to every camera at once, as the update always did).
// OK starts the update, Cancel or Esc sends nothing.
//
// Test seam: while MessageBox intercepts, Ask opens no dialog: it shows its text as a box
// of that seam (which records it and answers; the waves stay 0 and 0), unless
// OpenWhileIntercepting is on, for the tests that type into the dialog itself.
//
// Threads: UI thread only.

#include <QDialog>
#include <QString>
#include <cstddef>

class QSpinBox;

namespace orv {

class CFirmwareDlg : public QDialog {
  Q_OBJECT

 public:
  CFirmwareDlg(QWidget* owner, const QString& file_name, size_t bytes, const QString& sha256);

  // Shows the dialog (modal); true on OK, with the two numbers.
  static bool Ask(QWidget* owner, const QString& file_name, size_t bytes, const QString& sha256, size_t& max_parallel,
                  size_t& stop_after_failures);
  static void OpenWhileIntercepting(bool on);
  // "Selected 'F' file\nN bytes, SHA-256 H\nUpdate Firmware Will Take a few minutes…".
  static QString Text(const QString& file_name, size_t bytes, const QString& sha256);

  size_t MaxParallel() const;
  size_t StopAfterFailures() const;
  QSpinBox* MaxParallelBox() const { return max_parallel_; }
  QSpinBox* StopAfterBox() const { return stop_after_; }

 private:
  QSpinBox* max_parallel_ = nullptr;
  QSpinBox* stop_after_ = nullptr;
};

}  // namespace orv
