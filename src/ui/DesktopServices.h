#pragma once
// What the windows ask of the desktop: open a camera's web page in a browser, open a file
// with its associated program, and tell which application opens a type of file. Nothing
// else is ever handed to the desktop: a page is always one that CameraPageUrl built from
// a dotted IPv4 address and a port, a file always a local path.
//
// Test seams: an opener and an association query can be set in place of the desktop's;
// null restores the desktop. UI thread only.

#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>

namespace orv {

class DesktopServices {
 public:
  using Opener = std::function<bool(const QUrl&)>;
  using AppQuery = std::function<QString(const QString& mime_type)>;

  // "http://<address>", or "http://<address>:<port>/" for a port other than 80 (0 reads as
  // 80). Empty when `address` is not a dotted IPv4 address.
  static QUrl CameraPageUrl(const QString& address, uint16_t port);
  // The page of CameraPageUrl in the desktop's browser; when the desktop cannot open it,
  // in the first browser named in $BROWSER (a colon-separated list), started directly with
  // the URL as its one argument: no shell sees the camera's text. False when the address
  // is not a dotted IPv4 address or no browser could be started.
  static bool OpenCameraPage(const QString& address, uint16_t port);
  // A local file with the desktop's program for its type.
  static bool OpenFile(const QString& path);
  // The desktop file of the default application for `mime_type`, empty when none.
  static QString DefaultApplication(const QString& mime_type);

  static void SetOpener(Opener opener);
  static void SetAppQuery(AppQuery query);
};

}  // namespace orv
