#pragma once
// File choice for the firmware update and the text export.
//
// A save dialog suggests a file name in the folder of the last file saved (kept in the
// layout settings), or else in the user's documents folder.
//
// Test seam: while intercepting, no dialog opens; each call takes the next queued file name
// (an empty name, or an empty queue, stands for Cancel) and records the filter it was
// given and the path it would have suggested. UI thread only.

#include <QString>
#include <QStringList>

class QWidget;

namespace orv {

class FileDialog {
 public:
  // An existing file, or empty on Cancel.
  static QString GetOpenFileName(QWidget* owner, const QString& filter);
  // A file to write; the dialog asks before an existing file is replaced. Empty on Cancel.
  // `suggested_name` ("cameras-2026-12-18.txt") is offered in the last folder saved to.
  static QString GetSaveFileName(QWidget* owner, const QString& filter, const QString& default_suffix,
                                 const QString& suggested_name = QString());
  // "cameras-YYYY-MM-DD.SUFFIX" for today.
  static QString DatedName(const QString& stem, const QString& suffix);

  static void Intercept(bool on);
  static void QueueFileName(const QString& path);
  static const QStringList& Filters();  // the filters of the intercepted calls, in order
  static void ClearFilters();
  static const QStringList& Suggestions();  // the paths the intercepted save calls suggested
};

}  // namespace orv
