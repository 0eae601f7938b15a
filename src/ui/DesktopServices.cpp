#include "ui/DesktopServices.h"

#include <QDesktopServices>
#include <QProcess>

#include "base/Ipv4.h"

namespace orv {

namespace {

DesktopServices::Opener& TheOpener() {
  static DesktopServices::Opener opener;
  return opener;
}

DesktopServices::AppQuery& TheQuery() {
  static DesktopServices::AppQuery query;
  return query;
}

constexpr int kQueryTimeoutMs = 5000;

// Every page and file the windows open goes through here.
bool OpenUrl(const QUrl& url, bool browser_fallback) {
  if (TheOpener()) return TheOpener()(url);
  if (QDesktopServices::openUrl(url)) return true;
  if (!browser_fallback) return false;
  const QString browsers = qEnvironmentVariable("BROWSER");
  const QString first = browsers.section(QLatin1Char(':'), 0, 0).trimmed();
  if (first.isEmpty()) return false;
  return QProcess::startDetached(first, {url.toString()});
}

}  // namespace

QUrl DesktopServices::CameraPageUrl(const QString& address, uint16_t port) {
  // Strictly four decimal octets: a host name, a path or anything else a camera might have
  // put in its address never reaches a browser.
  uint32_t host = 0;
  if (!ParseStrictDottedHost(address.toStdString(), host)) return {};
  // A camera that serves its page elsewhere than on port 80 would leave the browser waiting.
  if (port != 0 && port != 80) return QUrl(QStringLiteral("http://%1:%2/").arg(address).arg(port), QUrl::StrictMode);
  return QUrl(QStringLiteral("http://") + address, QUrl::StrictMode);
}

bool DesktopServices::OpenCameraPage(const QString& address, uint16_t port) {
  const QUrl url = CameraPageUrl(address, port);
  if (url.isEmpty()) return false;
  return OpenUrl(url, true);
}

bool DesktopServices::OpenFile(const QString& path) { return OpenUrl(QUrl::fromLocalFile(path), false); }

QString DesktopServices::DefaultApplication(const QString& mime_type) {
  if (TheQuery()) return TheQuery()(mime_type);
  // An argument vector, never a shell line: the type is passed as one argument.
  QProcess process;
  process.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime_type});
  if (!process.waitForFinished(kQueryTimeoutMs)) {
    process.kill();
    process.waitForFinished(1000);
    return {};
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void DesktopServices::SetOpener(Opener opener) { TheOpener() = std::move(opener); }

void DesktopServices::SetAppQuery(AppQuery query) { TheQuery() = std::move(query); }

}  // namespace orv
