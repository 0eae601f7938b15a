#pragma once
// File choice for the firmware update and the text export.
//
// Test seam: while intercepting, no dialog opens; each call takes the next queued file name
// (an empty name, or an empty queue, stands for Cancel) and records the filter it was
// given. UI thread only.

#include <QString>
#include <QStringList>

class QWidget;

namespace orv {

class FileDialog {
 public:
  // An existing file, or empty on Cancel.
  static QString GetOpenFileName(QWidget* owner, const QString& filter);
  // A file to write; the dialog asks before an existing file is replaced. Empty on Cancel.
  static QString GetSaveFileName(QWidget* owner, const QString& filter, const QString& default_suffix);

  static void Intercept(bool on);
  static void QueueFileName(const QString& path);
  static const QStringList& Filters();  // the filters of the intercepted calls, in order
  static void ClearFilters();
};

}  // namespace orv
