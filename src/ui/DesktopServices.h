#pragma once
// What the exports ask of the desktop: open a file with its associated program, and tell
// which application opens a type of file.
//
// Test seams: an opener and an association query can be set in place of the desktop's;
// null restores the desktop. UI thread only.

#include <QString>
#include <QUrl>
#include <functional>

namespace orv {

class DesktopServices {
 public:
  using Opener = std::function<bool(const QUrl&)>;
  using AppQuery = std::function<QString(const QString& mime_type)>;

  static bool OpenUrl(const QUrl& url);
  // The desktop file of the default application for `mime_type`, empty when none.
  static QString DefaultApplication(const QString& mime_type);

  static void SetOpener(Opener opener);
  static void SetAppQuery(AppQuery query);
};

}  // namespace orv
